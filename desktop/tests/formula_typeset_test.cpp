/*
 * Lays out formula trees and checks three stages in turn: the extent or error text from
 * typeset_formula, the lines and condition boxes fitted to a width, and the vertices that painting
 * adds. Trees are JSON arrays whose first element names the node. Expected line widths are
 * measured by laying out the pieces on their own, so they follow the fonts in use instead of fixed
 * pixel counts. The painting tests need a whole ImGui frame around the draw list they read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "data.h"
#include "formula_fixture.h"
#include "math/paint.h"
#include "math/typeset.h"

namespace qorven {
namespace {

using namespace formula_test;

TEST(TypesetFormula, EveryFormulaOfTheDisplayIndexTypesets) {
  const ModelData index = load_index(embedded_index_text());
  ASSERT_EQ(index.caps.size(), 77u);
  std::size_t formulas = 0;
  // An ASSERT in this lambda returns from the lambda alone, so a formula that fails is reported
  // and the loop goes on to the next one. The ASSERT on cap.math below ends the whole test
  // instead.
  auto check = [&](const std::string& label, const nuvo::Json& tree) {
    ++formulas;
    for (float size : {21.0f, 15.5f}) {
      const auto extent = typeset_formula(fonts(), tree, size);
      ASSERT_TRUE(extent.has_value()) << label << ": " << extent.error();
      EXPECT_GT(extent->width, 0) << label;
      EXPECT_TRUE(std::isfinite(extent->width) && std::isfinite(extent->ascent) && std::isfinite(extent->descent))
          << label;
      EXPECT_GT(extent->ascent + extent->descent, 0) << label;
    }
  };
  for (const auto& [key, cap] : index.caps) {
    ASSERT_TRUE(cap.math.has_value()) << key;
    check(key, *cap.math);
    for (std::size_t i = 0; i < cap.cond_math.size(); ++i)
      if (cap.cond_math[i]) check(key + " condition " + std::to_string(i), *cap.cond_math[i]);
  }
  // Each of the 77 capabilities counts one formula, so a higher count proves that at least one
  // condition was checked too.
  EXPECT_GT(formulas, 77u);
}

TEST(TypesetFormula, ErrorTexts) {
  struct Case {
    std::string_view tree;
    std::string_view error;
  };
  // Sizes in the error are pixels at size 21: a space of -1 em gives -21, and -1 em plus 0.5 em
  // gives -10.5. 0.5e400 is beyond the range of a double, and the expected width is 0, not
  // infinity.
  const Case cases[] = {
      // the structural check's fault, unchanged
      {R"j(5)j", "not a node: 5"},
      {R"j(["i"])j", "i: text"},
      {R"j(["q"])j", "unknown node q with 0 arguments"},
      {R"j(["f",["n","1"]])j", "unknown node f with 1 arguments"},
      {R"j(["g",[["i",1],["z","x"]]])j", "i: text"},
      {R"j(["s","1"])j", "s: em"},
      // well formed, but nothing to show
      {R"j(["g",[]])j", "empty or not finite: 0 x 0+0"},
      {R"j(["s",0.5e400])j", "empty or not finite: 0 x 0+0"},
      {R"j(["s",-1])j", "empty or not finite: -21 x 0+0"},
      {R"j(["g",[["s",-1],["s",0.5]]])j", "empty or not finite: -10.5 x 0+0"},
  };
  for (const Case& c : cases) {
    const auto extent = typeset_formula(fonts(), tree(c.tree), 21);
    ASSERT_FALSE(extent.has_value()) << c.tree;
    EXPECT_EQ(extent.error(), c.error) << c.tree;
  }
  const auto fine = typeset_formula(fonts(), tree(R"j(["^",["i","x"],["n","2"]])j"), 21);
  ASSERT_TRUE(fine.has_value());
  const MathBox box = lay(R"j(["^",["i","x"],["n","2"]])j", display(21));
  // Exact equality, without a tolerance: the extent has to be that of the same tree laid out in
  // display style at the same size.
  EXPECT_EQ(fine->width, box.width);
  EXPECT_EQ(fine->ascent, box.ascent);
  EXPECT_EQ(fine->descent, box.descent);
}

// ------------------------------------------------------------ line breaking

float width_at(std::string_view text, float size) { return lay(text, display(size)).width; }

TEST(FormulaLines, FitsOrBreaksAtWideSpacesAndShrinks) {
  const MathContext ctx = context();
  const std::string_view formula = R"j(["g",[["i","abc"],["s",1],["i","def"],["s",0.5],["i","ghi"]]])j";
  const nuvo::Json tree_value = tree(formula);
  const float whole = width_at(formula, 21);

  // Exactly as wide as the region: one line, not shrunk.
  auto lines = formula_lines(ctx, tree_value, whole);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(lines[0].width, whole);

  // One pixel less: the break comes at the 1-em space only.
  lines = formula_lines(ctx, tree_value, whole - 1);
  ASSERT_EQ(lines.size(), 2u);
  // The space at the break belongs to neither line: the first is as wide as abc alone, and the
  // second starts at def. The 0.5-em space stays inside its line.
  EXPECT_FLOAT_EQ(lines[0].width, width_at(R"j(["i","abc"])j", 21));
  EXPECT_FLOAT_EQ(lines[1].width, width_at(R"j(["g",[["i","def"],["s",0.5],["i","ghi"]]])j", 21));

  // A region narrower than 80 pixels counts as 80; lines too wide are shrunk,
  // scripts and all, down to 0.7 of the size.
  const auto narrow = formula_lines(ctx, tree_value, 60);
  const auto eighty = formula_lines(ctx, tree_value, 80);
  ASSERT_EQ(narrow.size(), eighty.size());
  for (std::size_t i = 0; i < narrow.size(); ++i) EXPECT_FLOAT_EQ(narrow[i].width, eighty[i].width);
  const float second = width_at(R"j(["g",[["i","def"],["s",0.5],["i","ghi"]]])j", 21);
  if (second > 80) {
    // With a second line of 100 pixels the factor is 80 / 100 = 0.8 and the size 16.8. At 160
    // pixels 0.5 is raised to 0.7, size 14.7, and the line stays wider than the region.
    const float size = std::max(80 / second, 0.7f) * 21;
    EXPECT_FLOAT_EQ(narrow.back().width, width_at(R"j(["g",[["g",[["i","def"],["s",0.5],["i","ghi"]]]]])j", size));
  }

  // Two segments that share a line get a 1-em space between them again.
  const std::string_view three = R"j(["g",[["i","a"],["s",1],["i","b"],["s",2],["i","cccccccccccccccccccc"]]])j";
  // The 21 is one em at size 21. The region of ab + 1 has room for a and b but not for the long
  // third segment, which forces a second line.
  const float ab = width_at(R"j(["i","a"])j", 21) + 21 + width_at(R"j(["i","b"])j", 21);
  const auto shared = formula_lines(ctx, tree(three), ab + 1);
  ASSERT_GE(shared.size(), 2u);
  EXPECT_FLOAT_EQ(shared[0].width, ab);
}

TEST(FormulaLines, LeadingSpacesStayAndOtherRootsShrinkWhole) {
  const MathContext ctx = context();
  const std::string_view lead = R"j(["g",[["s",2],["i","abc"],["s",1],["i","defghijklmnop"]]])j";
  // One pixel too few forces a break, and the 2-em space at the front must not be taken for one.
  // It stays in the first line as 2 * 21 = 42 pixels.
  const auto lines = formula_lines(ctx, tree(lead), width_at(lead, 21) - 1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[0].width, 42 + width_at(R"j(["i","abc"])j", 21));

  const std::string_view fraction = R"j(["f",["i","abcdefghijklmnopqrstuvwxyz"],["n","2"]])j";
  const float whole = width_at(fraction, 21);
  // A fraction at the root has no spaces to break at, so the size alone gives way: 0.8 of the
  // width gives size 16.8, while 0.5 stops at the floor of 0.7, size 14.7.
  const auto shrunk = formula_lines(ctx, tree(fraction), whole * 0.8f);
  ASSERT_EQ(shrunk.size(), 1u);
  const float size = std::max(whole * 0.8f / whole, 0.7f) * 21;
  EXPECT_FLOAT_EQ(shrunk[0].width, width_at(fraction, size));
  const auto floor = formula_lines(ctx, tree(fraction), whole * 0.5f);
  EXPECT_FLOAT_EQ(floor[0].width, width_at(fraction, 0.7f * 21));
}

TEST(FormulaLines, ConditionsShrinkButNeverBreak) {
  const MathContext ctx = context();
  const std::string_view text = R"j(["g",[["i","abcdefghij"],["s",1],["i","klmnopqrst"]]])j";
  const float whole = lay(text, {15.5f, 15.5f, false}).width;
  EXPECT_FLOAT_EQ(condition_box(ctx, tree(text), whole).width, whole);
  // 11.625 is three quarters of 15.5, a higher floor than the 0.7 of display lines. In a region of
  // 10 pixels the size rests on that floor. The 1-em space in the text would be a break in
  // formula_lines.
  const float size = std::max(15.5f * (whole - 10) / whole, 11.625f);
  EXPECT_FLOAT_EQ(condition_box(ctx, tree(text), whole - 10).width, lay(text, {size, size, false}).width);
  EXPECT_FLOAT_EQ(condition_box(ctx, tree(text), 10).width, lay(text, {11.625f, 11.625f, false}).width);
}

// ----------------------------------------------------------------- painting

// Paints the items inside a frame of the offscreen context and gives the
// vertices they added.
std::vector<ImDrawVert> painted(const std::vector<MathItem>& items, ImVec2 origin, ImU32 colour) {
  // The result is dropped. The call stands ahead of GetIO, which needs a current ImGui context.
  fonts();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(800, 600);
  // NewFrame expects a display size and a time step above zero, which a platform backend would
  // otherwise supply.
  io.DeltaTime = 1.0f / 60;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("formula");
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  // Begin has already put the window's own decoration into the list, so the item's vertices are
  // those after this mark.
  const int before = painter.VtxBuffer.Size;
  paint_formula_items(painter, origin, items, colour);
  // Copied out because ImGui reuses the window's draw list in the next frame.
  std::vector<ImDrawVert> added(painter.VtxBuffer.begin() + before, painter.VtxBuffer.end());
  ImGui::End();
  ImGui::EndFrame();
  return added;
}

TEST(PaintFormulaItems, ShapesAndTextsAtTheOrigin) {
  const ImU32 red = IM_COL32(255, 0, 0, 255);
  const ImVec2 origin(100, 200);
  const auto rect = painted({MathRect{1, 2, 3, 4}}, origin, red);
  ASSERT_EQ(rect.size(), 4u);
  EXPECT_EQ(rect[0].pos.x, 101);
  EXPECT_EQ(rect[0].pos.y, 202);
  // Vertex 2 is the opposite corner. 100 + 3 = 103 shows that the third field of MathRect is the
  // right edge; as a width it would give 104.
  EXPECT_EQ(rect[2].pos.x, 103);
  EXPECT_EQ(rect[0].col, red);

  MathBox run = layout_run(fonts(), "x", MathFamily::Math, 20, 0);
  const auto fallback = painted(run.items, origin, red);
  ASSERT_FALSE(fallback.empty());
  EXPECT_EQ(fallback[0].col, red);  // a text without its own colour takes the ink
  const auto own = painted(layout_run(fonts(), "x", MathFamily::Math, 20, kInk).items, origin, red);
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own[0].col, kInk);

  // Empty text, a path of thickness 0 and a colour with zero alpha add no vertices at all. The
  // same path with thickness 1 and an opaque colour does, so those two values decide it.
  EXPECT_TRUE(painted(layout_run(fonts(), "", MathFamily::Math, 20, kInk).items, origin, red).empty());
  EXPECT_TRUE(painted({MathPath{{{0, 0}, {5, 5}}, 0}}, origin, red).empty());
  EXPECT_TRUE(painted({MathPath{{{0, 0}, {5, 5}}, 1}}, origin, IM_COL32(255, 0, 0, 0)).empty());
  EXPECT_FALSE(painted({MathPath{{{0, 0}, {5, 5}}, 1}}, origin, red).empty());
  EXPECT_FALSE(painted({MathDot{0, 0, 2}}, origin, red).empty());
  EXPECT_FALSE(painted({MathRing{0, 0, 2, 1}}, origin, red).empty());
}

}  // namespace
}  // namespace qorven
