/*
 * Pins the basic rules of formula layout: extents of text runs, fonts of leaves, widths of spaces
 * and groups, placing one box in another, and the size of scripts. Most tests lay out a small JSON
 * tree and compare the box with fractions of the font size. Text widths are measured with the same
 * fonts through run_width, so the expected values hold only the spacing rules. The baseline is y =
 * 0 and y grows downwards, while ascent and descent are both counted as positive distances from
 * it. Items are read by index, so their order is fixed here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "formula_fixture.h"

namespace qorven {
namespace {

using namespace formula_test;

TEST(FormulaRun, AscentAndDescentComeFromCharacterClasses) {
  // The extent comes from the kind of character, not from its outline. At size 21 "x" rises 11.34
  // and falls 0.42, "b" rises 15.54, and "y" rises 11.34 but falls 4.62.
  struct Case {
    std::string_view text;
    float ascent, descent;  // in font sizes
  };
  const Case cases[] = {
      {"x", 0.54f, 0.02f}, {"b", 0.74f, 0.02f}, {"y", 0.54f, 0.22f}, {"Q", 0.74f, 0.02f},
      {"É", 0.74f, 0.02f}, {"(", 0.74f, 0.22f}, {"∫", 0.74f, 0.22f}, {"7", 0.74f, 0.02f},
      {"ρ", 0.54f, 0.22f}, {"Δ", 0.74f, 0.02f}, {"", 0.54f, 0.02f},
  };
  for (const Case& c : cases) {
    const MathBox box = layout_run(fonts(), c.text, MathFamily::Math, 21, kInk);
    EXPECT_FLOAT_EQ(box.ascent, c.ascent * 21) << c.text;
    EXPECT_FLOAT_EQ(box.descent, c.descent * 21) << c.text;
    // Even the empty text gives one item, so the first item of a run can be read without a test
    // for emptiness.
    ASSERT_EQ(box.items.size(), 1u) << c.text;
    // A bare run never counts as a single letter here, not even "x"; in the leaf test below the
    // flag appears for italic leaves.
    EXPECT_FALSE(box.single_letter);
  }
  // The empty run hangs from 0.93 of its size; others from the font's ascent.
  EXPECT_FLOAT_EQ(item_at<MathText>(layout_run(fonts(), "", MathFamily::Math, 20, kInk), 0).y, -0.93f * 20);
  const MathBox x = layout_run(fonts(), "x", MathFamily::Math, 20, kInk);
  EXPECT_FLOAT_EQ(text_baseline(x, 0), 0);
  EXPECT_GT(x.width, 0);
}

TEST(FormulaLeaves, FamiliesSizesAndSingleLetters) {
  struct Case {
    std::string_view tree;
    const ImFont* font;
    float size;
    bool single_letter;
  };
  // The flag needs an italic leaf of one character: the bold "v" does not get it. ϕ takes two
  // bytes in UTF-8 and still counts as one letter, so the count must be of characters. Prose is
  // set a little smaller, 0.94 x 21 = 19.74.
  const Case cases[] = {
      {R"j(["i","x"])j", fonts().math_italic, 21, true},   {R"j(["i","xy"])j", fonts().math_italic, 21, false},
      {R"j(["i","ϕ"])j", fonts().math_italic, 21, true},   {R"j(["n","2"])j", fonts().math, 21, false},
      {R"j(["k","v"])j", fonts().math_bold, 21, false},    {R"j(["o","="])j", fonts().math, 21, false},
      {R"j(["t","if"])j", fonts().prose, 0.94f * 21, false},
  };
  for (const Case& c : cases) {
    const MathBox box = lay(c.tree, display(21));
    const MathText& text = item_at<MathText>(box, 0);
    EXPECT_EQ(text.font, c.font) << c.tree;
    EXPECT_FLOAT_EQ(text.size, c.size) << c.tree;
    EXPECT_EQ(box.single_letter, c.single_letter) << c.tree;
  }
}

TEST(FormulaLeaves, SpacesAndEmptyBoxes) {
  struct Case {
    std::string_view tree;
    float width;
  };
  // Only "s" with a finite number has a width, so 0.25 gives 5.25. A text, a number beyond the
  // range of a double, an unknown tag or a bare number gives an empty box of zero size and no
  // error.
  const Case cases[] = {
      {R"j(["s",1])j", 21}, {R"j(["s",0.25])j", 0.25f * 21}, {R"j(["s","wide"])j", 0}, {R"j(["s",1e400])j", 0},
      {R"j(["g",[]])j", 0}, {R"j(["z","x"])j", 0},           {R"j(["^_^","x"])j", 0}, {R"j(5)j", 0},
  };
  for (const Case& c : cases) {
    const MathBox box = lay(c.tree, display(21));
    EXPECT_FLOAT_EQ(box.width, c.width) << c.tree;
    EXPECT_EQ(box.ascent, 0) << c.tree;
    EXPECT_EQ(box.descent, 0) << c.tree;
    EXPECT_TRUE(box.items.empty()) << c.tree;
  }
}

// Group widths: the children's own widths plus the spacing between them.
TEST(FormulaGroup, SpacingRules) {
  // The em in pixels. At 21 the 0.22 gap is 4.62, the 0.28 gap 5.88, the 0.2 gap 4.2 and the 0.17
  // gap 3.57.
  const float e = 21;
  // Each width must be measured in the family its leaf uses: italic for "i", upright for the
  // operators, words and brackets.
  const float a = run_width("a", e, MathFamily::MathItalic);
  const float b = run_width("b", e, MathFamily::MathItalic);
  const float x = run_width("x", e, MathFamily::MathItalic);
  const float y = run_width("y", e, MathFamily::MathItalic);
  const float minus = run_width("−", e);
  const float equals = run_width("=", e);
  const float plus = run_width("+", e);
  const float sin = run_width("sin", e);
  const float comma = run_width(",", e);
  const float open = run_width("(", e);
  const float close = run_width(")", e);
  struct Case {
    std::string_view tree;
    float width;
  };
  // Each row isolates one rule. The word "sin" gets its gap but "x2", also in an "r" leaf, does
  // not. After a leading "+" the word gets none either, and the "+" itself is a sign.
  const Case cases[] = {
      // a leading minus is a sign: no gaps
      {R"j(["g",[["o","−"],["i","x"]]])j", minus + x},
      {R"j(["g",[["i","a"],["o","−"],["i","b"]]])j", a + 0.22f * e + minus + 0.22f * e + b},
      {R"j(["g",[["i","a"],["o","="],["i","b"]]])j", a + 0.28f * e + equals + 0.28f * e + b},
      // after punctuation the next child starts 0.17 em further
      {R"j(["g",[["i","a"],["p",","],["i","b"]]])j", a + comma + 0.17f * e + b},
      // function words get 0.2 em from ordinary neighbours only
      {R"j(["g",[["i","x"],["r","sin"],["i","y"]]])j", x + 0.2f * e + sin + 0.2f * e + y},
      {R"j(["g",[["o","+"],["r","sin"]]])j", plus + sin},
      {R"j(["g",[["r",")"],["r","sin"]]])j", close + 0.2f * e + sin},
      {R"j(["g",[["i","x"],["r","x2"],["i","y"]]])j", x + run_width("x2", e) + y},
      // after an opening bracket the minus is a sign
      {R"j(["g",[["r","("],["o","−"],["i","x"],["r",")"]]])j", open + minus + x + close},
      // an unknown tag lays out empty but counts as the previous kind; a bare
      // value is skipped and leaves the previous kind as it was
      {R"j(["g",[["z","q"],["o","−"],["i","b"]]])j", 0.22f * e + minus + 0.22f * e + b},
      {R"j(["g",[5,["o","−"],["i","b"]]])j", minus + b},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(lay(c.tree, display(e)).width, c.width) << c.tree;
}

TEST(FormulaGroup, OperatorGapsShrinkInsideScripts) {
  // A superscript of a 21-pixel formula is 14.91 pixels, below full spacing.
  const float s = 0.71f * 21;
  // The members are the current size, the base size and the display flag. The base stays 21 inside
  // a script, which lets the layout tell 14.91 from a full-size formula.
  const MathStyle script{s, 21, false};
  // Each operator gap is 0.22 x 14.91 x 0.6, about 1.97 pixels, where full spacing would give
  // 3.28.
  const float expected = run_width("a", s, MathFamily::MathItalic) + 0.22f * s * 0.6f + run_width("−", s) +
                         0.22f * s * 0.6f + run_width("b", s, MathFamily::MathItalic);
  EXPECT_FLOAT_EQ(lay(R"j(["g",[["i","a"],["o","−"],["i","b"]]])j", script).width, expected);
  // Words keep their 0.2 em whatever the size.
  const float word = run_width("x", s, MathFamily::MathItalic) + 0.2f * s + run_width("log", s);
  EXPECT_FLOAT_EQ(lay(R"j(["g",[["i","x"],["r","log"]]])j", script).width, word);
}

TEST(FormulaGroup, ChildrenSitOnOneBaselineAndMergeHeights) {
  const MathBox box = lay(R"j(["g",[["i","x"],["o","="],["r","("],["n","2"]]])j", display(20));
  ASSERT_EQ(box.items.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(text_baseline(box, i), 0, 1e-4) << i;
  // The "=" starts 5.6 pixels after the letter. The gap is part of the item's position, not of its
  // own width.
  EXPECT_FLOAT_EQ(text_x(box, 1), run_width("x", 20, MathFamily::MathItalic) + 0.28f * 20);
  // The group takes the largest ascent and the largest descent of its children: 14.8 from the
  // bracket and the digit, 4.4 from the bracket alone.
  EXPECT_FLOAT_EQ(box.ascent, 0.74f * 20);
  EXPECT_FLOAT_EQ(box.descent, 0.22f * 20);
  EXPECT_FALSE(box.single_letter);
}

TEST(FormulaBox, PlaceBoxShiftsEveryItemAndKeepsTheWidth) {
  MathBox parent;
  parent.width = 3;
  MathBox child;
  child.ascent = 5;
  child.descent = 1;
  child.items.emplace_back(std::in_place_type<MathRect>, 0.0f, 0.0f, 1.0f, 1.0f);
  child.items.emplace_back(std::in_place_type<MathPath>, MathPath{{{0, 0}, {1, 2}}, 1});
  child.items.emplace_back(std::in_place_type<MathDot>, 1.0f, 1.0f, 0.5f);
  child.items.emplace_back(std::in_place_type<MathRing>, 2.0f, 2.0f, 0.5f, 0.25f);
  // Moving the child up by 2 turns its ascent of 5 into 7 and its descent of 1 into -1. The parent
  // keeps the larger of its own extent and the child's, so the descent stays 0. The width is left
  // to the caller, who must advance it.
  place_box(parent, std::move(child), 10, -2);
  EXPECT_EQ(parent.width, 3);
  EXPECT_EQ(parent.ascent, 7);
  EXPECT_EQ(parent.descent, 0);
  // Each kind of item has its own coordinates to shift: both corners of a rectangle, every point
  // of a path, the centre of a dot or ring. The path point (1, 2) becomes (11, 0), while radii
  // keep their value.
  const MathRect& rect = item_at<MathRect>(parent, 0);
  EXPECT_EQ(rect.x0, 10);
  EXPECT_EQ(rect.y1, -1);
  EXPECT_EQ(item_at<MathPath>(parent, 1).points[1].x, 11);
  EXPECT_EQ(item_at<MathPath>(parent, 1).points[1].y, 0);
  EXPECT_EQ(item_at<MathDot>(parent, 2).x, 11);
  EXPECT_EQ(item_at<MathRing>(parent, 3).y, 0);
  EXPECT_EQ(item_at<MathRing>(parent, 3).radius, 0.5f);
  // A NaN candidate leaves the extent as it was.
  MathBox odd;
  odd.ascent = NAN;
  place_box(parent, std::move(odd), 0, 0);
  EXPECT_EQ(parent.ascent, 7);
}

TEST(FormulaStyle, ScriptSizeHasAFloorOfHalfTheBaseSize) {
  // From 21 the script is 14.91, above the floor of 10.5. From 14 it would be 9.94, so the floor
  // of 10.5 wins. A NaN base gives no floor and leaves 14.91.
  EXPECT_FLOAT_EQ(script_size({21, 21, true}), 0.71f * 21);
  EXPECT_FLOAT_EQ(script_size({14, 21, false}), 0.5f * 21);
  EXPECT_FLOAT_EQ(script_size({21, NAN, true}), 0.71f * 21);
}

}  // namespace
}  // namespace qorven
