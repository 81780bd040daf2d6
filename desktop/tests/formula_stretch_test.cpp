/*
 * Checks the parts of a formula that are scaled or stretched: large operators with their limits,
 * delimiters that change from glyphs to drawn strokes around tall bodies, and matrices. Most
 * shapes are centred on the math axis, 0.3 em above the baseline, and the expected positions are
 * built outwards from it, with y growing downwards. Operators come before their upper and lower
 * limits, and delimiters enclose the items of their body, so the index of a right delimiter
 * depends on how many items the body has.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "formula_fixture.h"
#include "math/stretch.h"

namespace qorven {
namespace {

using namespace formula_test;

// The em in pixels for most tests; scripts and limits are 0.71 of it, 14.91.
constexpr float E = 21;

float italic(std::string_view text, float size = E) { return run_width(text, size, MathFamily::MathItalic); }

// Where the operator glyph's baseline goes: its nominal span from -h to c is
// centred on the math axis 0.3 em above the baseline.
float symbol_shift(float e, float scale, bool integral) {
  // h is the glyph's nominal height above its baseline and c its depth below. A sum at 21 with
  // scale 1.45 has h = 23.45 and c = 7.61, so the shift is -6.3 + 7.92 = 1.62: the glyph's
  // baseline lies slightly below the formula's.
  const float h = (integral ? 0.93f : 0.77f) * e * scale;
  const float c = (integral ? 0.26f : 0.25f) * e * scale;
  return -0.3f * e + (h - c) / 2;
}

TEST(FormulaLargeOp, DisplaySumStacksItsLimits) {
  const MathBox box = lay(R"j(["L","∑",["i","i"],["n","n"]])j", display(E));
  ASSERT_EQ(box.items.size(), 3u);  // operator, upper, lower
  const float size = 1.45f * E;     // 30.45
  const float b = symbol_shift(E, 1.45f, false);
  const float h = 0.77f * E * 1.45f;
  const float c = 0.25f * E * 1.45f;
  EXPECT_FLOAT_EQ(item_at<MathText>(box, 0).size, size);
  EXPECT_FLOAT_EQ(text_baseline(box, 0), b);
  const float s = 0.71f * E;
  EXPECT_FLOAT_EQ(item_at<MathText>(box, 1).size, s);
  // The operator's top is at -(h - b) = -21.83. A gap of 2.52 and the limit's descent of 0.30
  // bring the upper baseline to about -24.65. The lower limit hangs from the bottom at 9.23 by the
  // same gap and its ascent, at about 19.80.
  EXPECT_FLOAT_EQ(text_baseline(box, 1), -((h - b) + 0.12f * E + 0.02f * s));
  EXPECT_FLOAT_EQ(text_baseline(box, 2), (c + b) + 0.12f * E + 0.54f * s);
  // The widest of the three sets the column in which the others are centred. The 0.1 em after it
  // is not part of the centring.
  const float w = std::max({run_width("∑", size), run_width("n", s), italic("i", s)});
  EXPECT_FLOAT_EQ(text_x(box, 2), (w - italic("i", s)) / 2);
  EXPECT_FLOAT_EQ(box.width, w + 0.1f * E);
}

TEST(FormulaLargeOp, SideLimitsOutsideDisplayAndOnIntegrals) {
  const float e = 15.5f;
  const MathBox sum = lay(R"j(["L","∑",["i","i"],["n","n"]])j", {e, e, false});
  // Outside display style the operator grows by 1.1 only, and the limits move to its right so that
  // the line stays low.
  const float size = 1.1f * e;  // 17.05
  const float k = run_width("∑", size);
  const float s = std::max(0.71f * e, 0.5f * e);
  EXPECT_FLOAT_EQ(item_at<MathText>(sum, 0).size, size);
  EXPECT_FLOAT_EQ(text_x(sum, 1), k + 0.04f * e);
  EXPECT_FLOAT_EQ(text_x(sum, 2), k);
  // The limits share one column, so only the wider one counts, followed by 0.12 em of space.
  EXPECT_FLOAT_EQ(sum.width, k + std::max(run_width("n", s), italic("i", s)) + 0.12f * e);

  // An integral keeps its limits at the side even in display style, and its scale is 1.75 where a
  // sum has 1.45.
  const MathBox integral = lay(R"j(["L","∫",["n","0"],["n","1"]])j", display(E));
  const float glyph = run_width("∫", 1.75f * E);
  EXPECT_FLOAT_EQ(item_at<MathText>(integral, 0).size, 1.75f * E);
  EXPECT_FLOAT_EQ(text_baseline(integral, 0), symbol_shift(E, 1.75f, true));
  EXPECT_FLOAT_EQ(text_x(integral, 1), glyph);            // upper at the glyph's right edge
  EXPECT_FLOAT_EQ(text_x(integral, 2), glyph - 0.18f * E);  // lower tucked under it
}

TEST(FormulaLargeOp, WordOperatorsStackEvenOutsideDisplay) {
  const MathBox box = lay(R"j(["L","lim",["g",[["i","n"],["o","→"],["r","∞"]]],null])j", {15.5f, 15.5f, false});
  // A word is not enlarged and keeps the ordinary baseline, unlike a symbol, which is centred on
  // the axis.
  EXPECT_FLOAT_EQ(item_at<MathText>(box, 0).size, 15.5f);
  EXPECT_FLOAT_EQ(text_baseline(box, 0), 0);
  const float s = 0.71f * 15.5f;
  // Item 1 is the "n", because the limit's items are merged into the box one by one. Its baseline
  // is 0.31 + 1.86 + 5.94, about 8.11 below the word's.
  EXPECT_FLOAT_EQ(text_baseline(box, 1), 0.02f * 15.5f + 0.12f * 15.5f + 0.54f * s);
}

TEST(FormulaDelimited, ShortBodiesUseGlyphsTallOnesDrawnShapes) {
  const float open = run_width("(", E);
  const MathBox short_body = lay(R"j(["d","(",")",["i","x"]])j", display(E));
  ASSERT_EQ(short_body.items.size(), 3u);
  EXPECT_FLOAT_EQ(text_x(short_body, 1), open + 0.04f * E);
  EXPECT_FLOAT_EQ(text_x(short_body, 2), open + 0.04f * E + italic("x") + 0.04f * E);

  // The fraction adds three items, so the left stroke is item 0 and the right one item 4.
  const MathBox tall = lay(R"j(["d","(",")",["f",["n","1"],["n","2"]]])j", display(E));
  const MathPath& left = item_at<MathPath>(tall, 0);
  ASSERT_EQ(left.points.size(), 17u);
  EXPECT_FLOAT_EQ(left.width, 0.075f * E);
  EXPECT_FLOAT_EQ(left.points[0].x, 0.7f * 0.45f * E);
  // The first part is the drawn bracket, 9.45 wide, and a gap of 2.1. The second is the
  // numerator's place within its fraction: the padding and half of the difference in width to the
  // "2".
  EXPECT_FLOAT_EQ(text_x(tall, 1), (0.45f * E + 0.1f * E) + (0.12f * E + (run_width("2", E) - run_width("1", E)) / 2));
  const MathPath& right = item_at<MathPath>(tall, 4);
  // Point 8 is the middle of the 17, where the curve is furthest from its ends.
  EXPECT_GT(right.points[8].x, right.points[0].x);  // bulges right

  const MathBox gap = lay(R"j(["d","","|",["i","x"]])j", display(E));
  EXPECT_FLOAT_EQ(text_x(gap, 0), 0.05f * E + 0.04f * E);

  const MathBox angles = lay(R"j(["d","⟨","⟩",["f",["n","1"],["n","2"]]])j", display(E));
  const MathPath& chevron = item_at<MathPath>(angles, 0);
  ASSERT_EQ(chevron.points.size(), 3u);
  EXPECT_FLOAT_EQ(chevron.points[1].x, 0.25f * 0.45f * E);
  EXPECT_FLOAT_EQ(chevron.points[1].y, (chevron.points[2].y + chevron.points[0].y) / 2);
}

TEST(FormulaDelimiter, DrawnShapes) {
  const float w = 0.45f * 10;
  struct Case {
    std::string_view text;
    std::size_t paths, points;
  };
  const Case cases[] = {{"(", 1, 17}, {")", 1, 17}, {"[", 1, 4}, {"]", 1, 4}, {"⌈", 1, 3}, {"⌊", 1, 3},
                        {"⌉", 1, 3},  {"⌋", 1, 3},  {"|", 1, 2}, {"‖", 2, 2}, {"⟨", 1, 3}, {"⟩", 1, 3},
                        {"{", 1, 49}, {"}", 1, 49}};
  for (const Case& c : cases) {
    // The last three arguments are the ascent, the descent and the em. A drawn shape takes exactly
    // the extent asked for, while its width follows the em alone.
    const MathBox box = draw_delimiter(fonts(), kInk, c.text, 8, 4, 10);
    EXPECT_EQ(box.items.size(), c.paths) << c.text;
    EXPECT_EQ(item_at<MathPath>(box, 0).points.size(), c.points) << c.text;
    // At size 10 the stroke would be 0.075 x 10 = 0.75, so the floor applies; at 21 it is 1.575
    // and the floor has no effect.
    EXPECT_FLOAT_EQ(item_at<MathPath>(box, 0).width, 1.3f) << c.text;  // the stroke's floor
    EXPECT_FLOAT_EQ(box.width, w) << c.text;
    EXPECT_EQ(box.ascent, 8) << c.text;
    EXPECT_EQ(box.descent, 4) << c.text;
  }
  // The brace: tips at 0.82 W, a point at 0.08 W in the middle.
  const MathBox brace = draw_delimiter(fonts(), kInk, "{", 8, 4, 10);
  const MathPath& curve = item_at<MathPath>(brace, 0);
  EXPECT_FLOAT_EQ(curve.points[0].x, 0.82f * w);
  EXPECT_FLOAT_EQ(curve.points[24].x, 0.08f * w);
  // The point lies midway between the top at -8 and the bottom at 4.
  EXPECT_FLOAT_EQ(curve.points[24].y, -2);
  // Halfway between tip and point the curve is at the mean of 0.82 and 0.08, which is 0.45.
  EXPECT_FLOAT_EQ(curve.points[12].x, 0.45f * w);
  // Texts it does not draw are glyph runs with their own extent.
  const MathBox slash = draw_delimiter(fonts(), kInk, "/", 8, 4, 10);
  ASSERT_EQ(slash.items.size(), 1u);
  EXPECT_FLOAT_EQ(slash.width, run_width("/", 10));
  // A glyph keeps the 0.74 em of its character class and is not stretched to the 8 asked for.
  EXPECT_FLOAT_EQ(slash.ascent, 7.4f);
}

TEST(FormulaMatrix, CentredColumnsBetweenParentheses) {
  const MathBox box = lay(R"j(["m",[[["i","a"],["i","u"]],[["i","v"],["i","w"]]],"(",")"])j", display(E));
  ASSERT_EQ(box.items.size(), 6u);  // left, four cells, right
  const float col0 = std::max(italic("a"), italic("v"));
  const float col1 = std::max(italic("u"), italic("w"));
  // Cells begin after the drawn bracket, 9.45, and a padding of 3.78.
  const float start = 0.45f * E + 0.18f * E;
  EXPECT_FLOAT_EQ(text_x(box, 1), start + (col0 - italic("a")) / 2);
  EXPECT_FLOAT_EQ(text_x(box, 2), start + col0 + 0.8f * E + (col1 - italic("u")) / 2);
  // Rows of the minimum extent, 0.28 em apart, centred on the axis.
  const float h = 2 * 0.9f * E + 0.28f * E;
  // h is 2 x 18.9 + 5.88 = 43.68, and half of it above the axis puts the top of the first row at
  // 28.14.
  const float t = 0.3f * E + h / 2;
  EXPECT_FLOAT_EQ(text_baseline(box, 1), -t + 0.7f * E);
  // A minimum row has 0.7 em above its baseline and 0.2 em below. One row to the next is thus 1.18
  // em, 24.78 pixels. Item 3 is the first cell of the second row.
  EXPECT_FLOAT_EQ(text_baseline(box, 3) - text_baseline(box, 1), 0.2f * E + 0.28f * E + 0.7f * E);
  EXPECT_FLOAT_EQ(box.width, start + col0 + 0.8f * E + col1 + 0.18f * E + 0.45f * E);
  // The brackets reach 1.26 past the rows, and the box's ascent includes that.
  EXPECT_FLOAT_EQ(box.ascent, t + 0.06f * E);
}

TEST(FormulaMatrix, AlignmentsAndEmptyRows) {
  const float x = italic("x");
  const float xx = italic("xx");
  // Only a left brace; cells left-aligned, columns an em apart.
  const MathBox cases = lay(R"j(["m",[[["i","xx"],["i","x"]],[["i","x"],["i","xx"]]],"{","","l"])j", display(E));
  // One brace and four cells: the absent right side adds no item.
  ASSERT_EQ(cases.items.size(), 5u);
  EXPECT_EQ(item_at<MathPath>(cases, 0).points.size(), 49u);
  EXPECT_FLOAT_EQ(text_x(cases, 3), 0.45f * E + 0.18f * E);
  EXPECT_FLOAT_EQ(text_x(cases, 4), 0.45f * E + 0.18f * E + xx + E);
  // The padding of 0.18 em after the cells stays although no delimiter follows it.
  EXPECT_FLOAT_EQ(cases.width, 0.45f * E + 0.18f * E + xx + E + xx + 0.18f * E);

  // "rl": right, left, right, left with gaps E, 0, E.
  const MathBox aligned = lay(R"j(["m",[[["i","x"],["i","x"],["i","x"],["i","x"]],
      [["i","xx"],["i","xx"],["i","xx"],["i","xx"]]],"","","rl"])j", display(E));
  // The shorter "x" is pushed to the right edge of a column set by "xx" in the second row. Without
  // delimiters the first column begins at 0, with no padding.
  EXPECT_FLOAT_EQ(text_x(aligned, 0), xx - x);
  EXPECT_FLOAT_EQ(text_x(aligned, 1), xx + E);
  // The alignment letters repeat for the third and fourth columns. No gap precedes the third, so
  // it starts at 2 xx + E and its "x" is again moved right by xx - x.
  EXPECT_FLOAT_EQ(text_x(aligned, 2), xx + E + xx + (xx - x));
  EXPECT_FLOAT_EQ(text_x(aligned, 3), 3 * xx + 2 * E);
  EXPECT_FLOAT_EQ(aligned.width, 4 * xx + 2 * E);

  // A row without cells still takes its minimum height.
  const MathBox sparse = lay(R"j(["m",[[],[["i","x"]]],"",""])j", display(E));
  const float h = 0.9f * E + 0.28f * E + 0.9f * E;
  EXPECT_FLOAT_EQ(sparse.ascent, 0.3f * E + h / 2);
  // The empty row pushes the "x" down by 18.9 + 5.88, so its baseline is at 11.34, where the
  // second row of the first matrix also has it.
  EXPECT_FLOAT_EQ(text_baseline(sparse, 0), 0.9f * E + 0.28f * E - (0.3f * E + h / 2) + 0.7f * E);

  // No rows: the parentheses span the axis height and sit 0.36 em apart.
  const MathBox empty = lay(R"j(["m",[],"(",")"])j", display(E));
  const MathPath& left = item_at<MathPath>(empty, 0);
  // With no rows the height above the axis is 0, so only the axis itself, 6.3, and the overshoot
  // of 1.26 remain: 7.56 above the baseline, and 1.26 below it.
  EXPECT_FLOAT_EQ(left.points.front().y, -(0.3f * E + 0.06f * E));
  EXPECT_FLOAT_EQ(left.points.back().y, 0.06f * E);
  // The 0.36 em between the brackets is the usual padding of 0.18 em on both sides of no cells.
  EXPECT_FLOAT_EQ(empty.width, 0.45f * E + 0.36f * E + 0.45f * E);
}

}  // namespace
}  // namespace qorven
