/*
 * Checks where the layout puts scripts, primes, fraction parts, root signs and accents. Each test
 * lays out a tree, mostly in display style at 21 pixels, and derives the expected place from the
 * em, the script size and the extents of the character classes. Items are found by index, so the
 * order in which the layout adds them matters: a superscript before its subscript, both fraction
 * parts before the rule, a root's sign before its radicand, and an accented base before its
 * accent. The baseline is y = 0 and upward positions are negative.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "formula_fixture.h"

namespace qorven {
namespace {

using namespace formula_test;

// The em in pixels for most expected values. A script is 0.71 of it, 14.91, well above the floor
// of 10.5.
constexpr float E = 21;

// Leaves tagged "i" are drawn in math italic, so their widths must be measured in that family.
float italic(std::string_view text, float size = E) { return run_width(text, size, MathFamily::MathItalic); }

TEST(FormulaScripts, SuperscriptOfALetter) {
  const MathBox box = lay(R"j(["^",["i","x"],["n","2"]])j", display(E));
  ASSERT_EQ(box.items.size(), 2u);
  const float s = 0.71f * E;
  EXPECT_FLOAT_EQ(item_at<MathText>(box, 1).size, s);
  EXPECT_FLOAT_EQ(text_x(box, 1), italic("x") + 0.06f * E);  // leans past a single letter
  EXPECT_FLOAT_EQ(text_baseline(box, 1), -0.42f * E);        // the raise's floor wins here
  // The width adds up the letter, its lean of 1.26, the script and 0.84 of space after it, so a
  // following child does not touch the script.
  EXPECT_FLOAT_EQ(box.width, italic("x") + 0.06f * E + run_width("2", s) + 0.04f * E);
  // The digit rises 0.74 x 14.91 = 11.03 above its own baseline, which is already raised 8.82, so
  // the box reaches about 19.85.
  EXPECT_FLOAT_EQ(box.ascent, 0.42f * E + 0.74f * s);
  EXPECT_FALSE(box.single_letter);
}

TEST(FormulaScripts, SubscriptOfAWord) {
  const MathBox box = lay(R"j(["_",["r","max"],["i","n"]])j", display(E));
  const float s = 0.71f * E;
  // A subscript starts 0.42 after its base. It does not get the lean of 0.06 em that a superscript
  // gets after a single letter; the pair below shows the same offset after "x".
  EXPECT_FLOAT_EQ(text_x(box, 1), run_width("max", E) + 0.02f * E);
  // A subscript alone drops 3.78; beside a superscript it drops at least 5.25.
  EXPECT_FLOAT_EQ(text_baseline(box, 1), 0.18f * E);
  EXPECT_FLOAT_EQ(box.width, run_width("max", E) + 0.02f * E + italic("n", s) + 0.04f * E);
  EXPECT_FLOAT_EQ(box.descent, 0.18f * E + 0.02f * s);
}

TEST(FormulaScripts, BothScriptsKeepAClearGap) {
  // A plain pair: the subscript drops at least a quarter em, the raise as alone.
  const MathBox pair = lay(R"j(["^_",["i","x"],["i","i"],["n","2"]])j", display(E));
  // Item 1 is the superscript although the tree names the subscript first.
  EXPECT_FLOAT_EQ(text_baseline(pair, 1), -0.42f * E);
  EXPECT_FLOAT_EQ(text_baseline(pair, 2), 0.25f * E);
  EXPECT_FLOAT_EQ(text_x(pair, 2), italic("x") + 0.02f * E);

  // A tall subscript would crowd the superscript: it moves down until the
  // clear gap is exactly 0.12 em, and the superscript keeps its raise.
  const MathStyle script{0.71f * E, E, false};
  // Both scripts are laid out alone in the style they have inside the pair, which gives their own
  // extents for the gap check.
  const MathBox sub = lay(R"j(["L","∑",null,null])j", script);
  const MathBox sup = lay(R"j(["n","2"])j", script);
  const MathBox box = lay(R"j(["^_",["i","x"],["L","∑",null,null],["n","2"]])j", display(E));
  const float up = -text_baseline(box, 1);
  // An operator's glyph does not sit on the baseline of its own box. Taking away the glyph's
  // offset in the lone box leaves the distance by which the whole subscript box was moved.
  const float down = text_baseline(box, 2) - text_baseline(sub, 0);
  EXPECT_FLOAT_EQ(up, 0.42f * E);
  // The subscript's top minus the superscript's bottom is 2.52 pixels. The tolerance absorbs the
  // rounding of these sums.
  EXPECT_NEAR((down - sub.ascent) - (-up + sup.descent), 0.12f * E, 1e-4);
}

TEST(FormulaScripts, Primes) {
  const MathBox f1 = lay(R"j(["^",["i","f"],["r","′"]])j", display(E));
  ASSERT_EQ(f1.items.size(), 2u);
  // A prime is no ordinary superscript: it is set at 19.32 pixels and not 14.91, starts 3.57 after
  // the letter, is raised only 1.26, and adds no space after itself.
  EXPECT_FLOAT_EQ(item_at<MathText>(f1, 1).size, 0.92f * E);
  EXPECT_FLOAT_EQ(text_x(f1, 1), italic("f") + 0.17f * E);
  EXPECT_FLOAT_EQ(text_baseline(f1, 1), -0.06f * E);
  EXPECT_FLOAT_EQ(f1.width, italic("f") + 0.17f * E + run_width("′", 0.92f * E));
  EXPECT_FALSE(f1.single_letter);

  // A double prime first in a superscript group; the rest is a superscript
  // after it, placed as after a non-letter.
  const MathBox f2 = lay(R"j(["^",["i","f"],["g",[["r","″"],["n","2"]]]])j", display(E));
  ASSERT_EQ(f2.items.size(), 3u);
  const float after_prime = italic("f") + 0.17f * E + run_width("″", 0.92f * E);
  // The letter and its prime together no longer count as a single letter, so the "2" is offset by
  // 0.42 and not by 1.26.
  EXPECT_FLOAT_EQ(text_x(f2, 2), after_prime + 0.02f * E);
  EXPECT_FLOAT_EQ(item_at<MathText>(f2, 2).size, 0.71f * E);

  // A prime with a subscript: x'_i.
  const MathBox xi = lay(R"j(["^_",["i","x"],["i","i"],["r","′"]])j", display(E));
  ASSERT_EQ(xi.items.size(), 3u);
  // The subscript starts where the prime ends and is not tucked beneath it. The prime is item 1.
  EXPECT_FLOAT_EQ(text_x(xi, 2), italic("x") + 0.17f * E + run_width("′", 0.92f * E) + 0.02f * E);
}

TEST(FormulaScripts, ScriptsOnALargeOperatorAreItsLimits) {
  // Written as a subscript or as a lower limit, the "i" must give the same box, with the limit
  // centred below the operator.
  const MathBox scripted = lay(R"j(["_",["L","∑",null,null],["i","i"]])j", display(E));
  const MathBox limits = lay(R"j(["L","∑",["i","i"],null])j", display(E));
  EXPECT_FLOAT_EQ(scripted.width, limits.width);
  EXPECT_FLOAT_EQ(scripted.descent, limits.descent);
  ASSERT_EQ(scripted.items.size(), 2u);
  EXPECT_FLOAT_EQ(text_baseline(scripted, 1), text_baseline(limits, 1));
}

TEST(FormulaFraction, DisplayFractionGeometry) {
  const MathBox box = lay(R"j(["f",["n","1"],["n","2"]])j", display(E));
  ASSERT_EQ(box.items.size(), 3u);  // numerator, denominator, rule
  const float t = 0.055f * E;       // 1.155
  const float p = 0.12f * E;
  // The wider part sets the width, with 2.52 of padding on both sides. The rule covers half of
  // that padding, so it sticks out 1.26 past the wider part at each end.
  const float w = p + p + std::max(run_width("1", E), run_width("2", E));
  const MathRect& rule = item_at<MathRect>(box, 2);
  EXPECT_FLOAT_EQ(rule.y1 - rule.y0, t);
  EXPECT_FLOAT_EQ(rule.x0, p / 2);
  EXPECT_FLOAT_EQ(rule.x1, w - p / 2);
  // The rule is centred on the math axis, 6.3 above the baseline, so its thickness is split evenly
  // over both sides of the axis.
  EXPECT_FLOAT_EQ(rule.y0, -0.3f * E - t / 2);
  EXPECT_FLOAT_EQ(item_at<MathText>(box, 0).size, E);
  // Up from the axis: half the rule 0.5775, a gap of 3.36 and the numerator's descent of 0.42,
  // which puts its baseline at about -10.66. The denominator hangs from the rule by its ascent in
  // the same way, at about 13.18.
  EXPECT_FLOAT_EQ(text_baseline(box, 0), -(0.3f * E + t / 2 + 0.16f * E + 0.02f * E));
  EXPECT_FLOAT_EQ(text_baseline(box, 1), t / 2 - 0.3f * E + 0.16f * E + 0.74f * E);
  EXPECT_FLOAT_EQ(text_x(box, 0), (w - run_width("1", E)) / 2);
  EXPECT_FLOAT_EQ(box.width, w);
}

TEST(FormulaFraction, RuleFlagAndThicknessFloor) {
  struct Case {
    std::string_view tree;
    bool rule;
  };
  // Only the integer 0 removes the rule, and -0 counts as that integer. The real 0.0 and the text
  // "0" keep it, so the parser must keep integers and reals apart.
  const Case cases[] = {
      {R"j(["f",["n","1"],["n","2"]])j", true},      {R"j(["f",["n","1"],["n","2"],1])j", true},
      {R"j(["f",["n","1"],["n","2"],0.0])j", true},  {R"j(["f",["n","1"],["n","2"],"0"])j", true},
      {R"j(["f",["n","1"],["n","2"],0])j", false},   {R"j(["f",["n","1"],["n","2"],-0])j", false},
  };
  for (const Case& c : cases) EXPECT_EQ(lay(c.tree, display(E)).items.size(), c.rule ? 3u : 2u) << c.tree;

  // Inside a script at 14 pixels: parts at the script size, rule at least 1.
  const MathBox small = lay(R"j(["f",["n","1"],["n","2"]])j", {14, 14, false});
  EXPECT_FLOAT_EQ(item_at<MathText>(small, 0).size, 0.71f * 14);
  const MathRect& rule = item_at<MathRect>(small, 2);
  // At 14 pixels 0.055 em would be 0.77, so the floor of 1 applies. The gap to the parts is 0.1 em
  // here and not the 0.16 em of display style.
  EXPECT_FLOAT_EQ(rule.y1 - rule.y0, 1);
  EXPECT_FLOAT_EQ(text_baseline(small, 1), 0.5f - 0.3f * 14 + 0.1f * 14 + 0.74f * 0.71f * 14);
}

TEST(FormulaRoot, SignAndIndex) {
  const float u = 0.62f * E;
  const MathBox plain = lay(R"j(["q",["i","x"]])j", display(E));
  ASSERT_EQ(plain.items.size(), 2u);  // sign, radicand
  const MathPath& sign = item_at<MathPath>(plain, 0);
  // The radicand's ascent plus clearance, 14.7, is the height of the overline. The sign's start
  // and the index are placed as fractions of it.
  const float h = 0.54f * E + 0.16f * E;
  ASSERT_EQ(sign.points.size(), 5u);
  EXPECT_FLOAT_EQ(sign.points[0].x, 0);
  EXPECT_FLOAT_EQ(sign.points[0].y, -0.3f * h);
  EXPECT_FLOAT_EQ(sign.points[2].y, 0.02f * E + 0.04f * E);
  // The radicand begins 0.05 em after the hook and the line ends 0.1 em past hook and letter, so
  // the line passes the radicand by 0.05 em.
  EXPECT_FLOAT_EQ(sign.points[4].x, u + italic("x") + 0.1f * E);
  EXPECT_FLOAT_EQ(sign.width, 0.06f * E);
  EXPECT_FLOAT_EQ(text_x(plain, 1), u + 0.05f * E);
  EXPECT_FLOAT_EQ(plain.width, u + italic("x") + 0.16f * E);
  EXPECT_FLOAT_EQ(plain.ascent, h + 0.06f * E);

  const MathBox cubic = lay(R"j(["q",["i","x"],["n","3"]])j", display(E));
  ASSERT_EQ(cubic.items.size(), 3u);  // index, sign, radicand
  // An index is a script of a script, so 0.71 is applied twice.
  const float index_size = 0.71f * (0.71f * E);  // 10.59, above 0.5 x 21
  EXPECT_FLOAT_EQ(item_at<MathText>(cubic, 0).size, index_size);
  // The index overlaps the hook by up to 0.35 x 13.02, about 4.56. A narrower index would give a
  // negative shift, so the sign then stays at 0.
  const float shift = std::max(run_width("3", index_size) - 0.35f * u, 0.0f);
  EXPECT_FLOAT_EQ(item_at<MathPath>(cubic, 1).points[0].x, shift);
  // The last term is the index's own descent: its lowest edge lies 2.1 + 2.205 = 4.305 above the
  // baseline.
  EXPECT_FLOAT_EQ(text_baseline(cubic, 0), -(0.1f * E + 0.15f * h + 0.02f * index_size));
}

TEST(FormulaAccent, PlacementByName) {
  // The height at which accents begin: the letter's ascent and a gap of 0.1 em, 13.44 in all.
  const float o = 0.54f * E + 0.1f * E;
  const float x = italic("x");
  const MathBox hat = lay(R"j(["a","hat",["i","x"]])j", display(E));
  const MathPath& roof = item_at<MathPath>(hat, 1);
  ASSERT_EQ(roof.points.size(), 3u);
  EXPECT_FLOAT_EQ(roof.points[1].x, x / 2 + 0.08f * E);  // leans right over a letter
  EXPECT_FLOAT_EQ(roof.points[1].y, -o - 0.16f * E);
  // The half width follows the base but never falls below 3.78, so a narrow letter still gets a
  // visible hat.
  EXPECT_FLOAT_EQ(roof.points[0].x, x / 2 + 0.08f * E - std::max(0.45f * x, 0.18f * E));
  EXPECT_FLOAT_EQ(hat.ascent, o + 0.22f * E);
  // The accent is drawn over the base and does not widen it, even where the lean takes it past the
  // letter's edge.
  EXPECT_FLOAT_EQ(hat.width, x);
  EXPECT_FALSE(hat.single_letter);

  const float xyz = run_width("xyz", E);
  const MathBox wide_hat = lay(R"j(["a","hat",["r","xyz"]])j", display(E));
  const MathPath& wide = item_at<MathPath>(wide_hat, 1);
  EXPECT_FLOAT_EQ(wide.points[1].x, xyz / 2);
  // The half width is capped at 42 pixels, so a hat over a long text stops growing. Over several
  // letters it is centred without a lean.
  EXPECT_FLOAT_EQ(wide.points[2].x - wide.points[1].x, std::min(0.45f * xyz, 2 * E));

  const MathBox bar = lay(R"j(["a","bar",["i","x"]])j", display(E));
  const MathRect& line = item_at<MathRect>(bar, 1);
  EXPECT_FLOAT_EQ(line.y1, -o);
  EXPECT_FLOAT_EQ(line.y0, -o - 1.05f);

  EXPECT_EQ(lay(R"j(["a","vec",["i","x"]])j", display(E)).items.size(), 3u);
  EXPECT_FLOAT_EQ(item_at<MathDot>(lay(R"j(["a","dot",["i","x"]])j", display(E)), 1).radius, 0.055f * E);
  EXPECT_EQ(lay(R"j(["a","ddot",["i","x"]])j", display(E)).items.size(), 3u);
  EXPECT_FLOAT_EQ(item_at<MathRing>(lay(R"j(["a","ring",["i","x"]])j", display(E)), 1).radius, 0.08f * E);
  for (std::string_view tree : {R"j(["a","tilde",["i","x"]])j", R"j(["a","",["i","x"]])j"}) {
    const MathBox tilde = lay(tree, display(E));
    const MathPath& wave = item_at<MathPath>(tilde, 1);
    ASSERT_EQ(wave.points.size(), 13u) << tree;
    EXPECT_FLOAT_EQ(wave.points[0].y, -o - 0.08f * E) << tree;
    // The wave is as wide as a hat over the same letter: two half widths with the same lower
    // bound.
    EXPECT_FLOAT_EQ(wave.points[12].x - wave.points[0].x, 2 * std::max(0.45f * x, 0.18f * E)) << tree;
  }
}

}  // namespace
}  // namespace qorven
