/*
 * Fits laid-out formulas to the width available and draws them through ImGui. A tree goes through
 * layout at full size first; if too wide, a capability's formula is split into lines and then
 * shrunk, while a condition is only shrunk. Each resulting box reserves its space as an ImGui
 * item, and its contents are drawn only when that item is visible. A capability without a usable
 * tree is drawn from its equation's text runs, wrapped word by word. Fonts are looked up again on
 * each paint, so the atlas must be built by then.
 */
#include "math/paint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

#include "app/fonts.h"
#include "math/layout.h"
#include "math/node.h"
#include "math/tree_check.h"
#include "app/views/widgets.h"

namespace qorven {
namespace {

using nuvo::Json;

constexpr float kFormulaSize = 21.0f;
// A factor, whereas kNarrowestCondition below is a size in pixels: 11.625 is 0.75 of 15.5.
constexpr float kNarrowestFormula = 0.7f;  // of kFormulaSize
constexpr float kConditionSize = 15.5f;
constexpr float kNarrowestCondition = 11.625f;
constexpr float kNarrowestRegion = 80.0f;
constexpr float kEqTextSize = 20.0f;
constexpr float kEqScriptSize = 13.2f;

// Merges several lambdas into one visitor for std::visit. An item type without a matching lambda
// fails to compile, so a new shape cannot be forgotten in painting.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

// Size and base size are equal here, so shrinking a formula also lowers the floor that script_size
// derives from the base size.
MathBox layout_at(const MathContext& context, const Json& tree, float size, bool display) {
  return layout_math(context, tree, MathStyle{size, size, display});
}

// A space of at least about one em: the places where a formula may break.
bool is_line_break(const Json& node) {
  if (node_tag(node) != "s") return false;
  const Json* em = node_arg(node, 1);
  const std::optional<double> value = em != nullptr && em->is_number() ? em->number_as_double() : std::nullopt;
  // The margin below 1 tolerates rounding. Wider spaces count as well, and formula_lines puts back
  // exactly 1 em when two pieces share a line.
  return value && std::isfinite(*value) && *value >= 0.99;
}

// The pieces of a formula between its break points, each as a group node; a
// formula that is not a group is one piece.
std::vector<Json> formula_segments(const Json& tree) {
  const Json* children = node_tag(tree) == "g" ? node_arg(tree, 1) : nullptr;
  if (children == nullptr || !children->is_array()) return {tree};
  std::vector<Json> segments;
  nuvo::JsonArray current;
  for (const Json& child : children->items()) {
    // A break with nothing before it does not end a piece but joins the next one: a, space, space,
    // b gives the pieces [a] and [space, b]. No piece is therefore ever empty.
    if (is_line_break(child) && !current.empty()) {
      segments.push_back(group_node(std::move(current)));
      current.clear();
      continue;
    }
    current.push_back(child);
  }
  if (!current.empty()) segments.push_back(group_node(std::move(current)));
  return segments;
}

// Reserves a rectangle for the box (hover only) and paints it there, cut off
// 2 pixels beyond the rectangle.
void paint_box_line(const MathBox& box, float available, ImU32 ink, float padding) {
  // The item is reserved even when it is scrolled out of view, so the content height stays the
  // same; only the drawing is skipped.
  ImGui::Dummy(ImVec2(std::min(box.width, available), box.ascent + box.descent + padding));
  if (!ImGui::IsItemVisible()) return;
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  painter.PushClipRect(ImVec2(min.x - 2, min.y - 2), ImVec2(max.x + 2, max.y + 2), true);
  // Half the padding goes above the box. With a padding of 4 and an ascent of 15, the baseline
  // lies 17 pixels below the top of the item.
  paint_formula_items(painter, ImVec2(min.x, min.y + padding / 2 + box.ascent), box.items, ink);
  painter.PopClipRect();
}

// The equation's text runs as one wrapping label: superscripts raised to the
// top of the line, subscripts lowered to its bottom.
void paint_eq_text(const std::vector<EqRun>& runs, ImU32 ink) {
  const ImFont* font = font_family(*ImGui::GetIO().Fonts, kProportionalFamily);
  if (font == nullptr) font = ImGui::GetFont();
  const float wrap = ImGui::GetContentRegionAvail().x;
  struct Piece {
    std::string_view text;
    float size, x, y;
  };
  // Positions are collected before anything is drawn, because the item's size is known only after
  // wrapping. The pieces are views into the runs, which outlive this call.
  std::vector<Piece> pieces;
  float x = 0;
  float y = 0;
  float widest = 0;
  for (const EqRun& run : runs) {
    const bool script = run.style == 1 || run.style == 2;
    const float size = script ? kEqScriptSize : kEqTextSize;
    // A subscript moves down by 20 - 13.2 = 6.8 pixels, so the bottom of its text box meets the
    // bottom of the line.
    const float dy = run.style == 2 ? kEqTextSize - kEqScriptSize : 0.0f;
    std::string_view rest = run.text;
    while (!rest.empty()) {
      // One word with the spaces after it.
      std::size_t end = rest.find(' ');
      // For "ab  cd" the first space is at 2 and the next word at 4, so the piece is "ab  ". When
      // only spaces follow, the search finds nothing and the line below takes the whole rest.
      end = end == std::string_view::npos ? rest.size() : rest.find_first_not_of(' ', end);
      if (end == std::string_view::npos) end = rest.size();
      const std::string_view word = rest.substr(0, end);
      want_glyphs(word);
      const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, word.data(), word.data() + word.size()).x;
      // Without the x > 0 test, a word wider than the region would leave an empty line above
      // itself.
      if (x > 0 && x + width > wrap) {
        x = 0;
        y += kEqTextSize;
      }
      pieces.push_back({word, size, x, y + dy});
      x += width;
      widest = std::max(widest, x);
      rest.remove_prefix(end);
    }
  }
  // With no runs at all, this still reserves the height of one line.
  ImGui::Dummy(ImVec2(widest, y + kEqTextSize));
  if (!ImGui::IsItemVisible()) return;
  const ImVec2 origin = ImGui::GetItemRectMin();
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  for (const Piece& piece : pieces)
    painter.AddText(font, piece.size, ImVec2(origin.x + piece.x, origin.y + piece.y), ink, piece.text.data(),
                    piece.text.data() + piece.text.size());
}

}  // namespace

void paint_formula_items(ImDrawList& painter, ImVec2 origin, const std::vector<MathItem>& items, ImU32 colour) {
  const bool transparent = (colour & IM_COL32_A_MASK) == 0;
  auto at = [&](float x, float y) { return ImVec2(origin.x + x, origin.y + y); };
  for (const MathItem& item : items) {
    std::visit(Overloaded{
                   [&](const MathText& text) {
                     if (text.text.empty()) return;
                     const char* begin = text.text.data();
                     painter.AddText(text.font, text.size, at(text.x, text.y), text.colour != 0 ? text.colour : colour,
                                     begin, begin + text.text.size());
                   },
                   [&](const MathRect& rect) {
                     painter.AddRectFilled(at(rect.x0, rect.y0), at(rect.x1, rect.y1), colour, 0.0f);
                   },
                   [&](const MathPath& path) {
                     if (path.width <= 0 || transparent || path.points.size() < 2) return;
                     std::vector<ImVec2> points;
                     points.reserve(path.points.size());
                     // The painter needs screen positions in one array, so the points are shifted
                     // into a copy and the box stays reusable.
                     for (const ImVec2& point : path.points) points.push_back(at(point.x, point.y));
                     painter.AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_None,
                                         path.width);
                   },
                   [&](const MathDot& dot) { painter.AddCircleFilled(at(dot.x, dot.y), dot.radius, colour); },
                   [&](const MathRing& ring) {
                     // A segment count of 0 lets ImGui choose one from the radius.
                     painter.AddCircle(at(ring.x, ring.y), ring.radius, colour, 0, ring.width);
                   },
               },
               item);
  }
}

std::vector<MathBox> formula_lines(const MathContext& context, const Json& tree, float available) {
  const float avail = std::max(available, kNarrowestRegion);
  MathBox whole = layout_at(context, tree, kFormulaSize, true);
  // A formula that fits is returned as it is, with its original spaces.
  if (whole.width <= avail) return {std::move(whole)};

  // Fill lines greedily with the segments, a 1-em space between two on a line.
  std::vector<nuvo::JsonArray> lines(1);
  float line_width = 0;
  for (Json& segment : formula_segments(tree)) {
    const float width = layout_at(context, segment, kFormulaSize, true).width;
    // The joining space counts too: with 300 available, 200 used and a piece of 90, 21 + 200 + 90
    // = 311 starts a new line. A piece too wide for any line still goes onto an empty one.
    if (!lines.back().empty() && kFormulaSize + line_width + width > avail) {
      lines.emplace_back();
      line_width = 0;
    }
    if (!lines.back().empty()) {
      lines.back().push_back(Json::array({Json::string("s"), Json::number("1.0")}));
      line_width += kFormulaSize;
    }
    lines.back().push_back(std::move(segment));
    line_width += width;
  }

  std::vector<MathBox> boxes;
  for (nuvo::JsonArray& members : lines) {
    const Json line = group_node(std::move(members));
    MathBox box = layout_at(context, line, kFormulaSize, true);
    // At 400 wide with 300 available, the factor is 0.75 and the size 15.75. At 500 the factor 0.6
    // is raised to 0.7, and what still sticks out is clipped by paint_box_line.
    if (box.width > avail)
      box = layout_at(context, line, std::max(avail / box.width, kNarrowestFormula) * kFormulaSize, true);
    boxes.push_back(std::move(box));
  }
  return boxes;
}

MathBox condition_box(const MathContext& context, const Json& tree, float available) {
  const float avail = std::max(available, kNarrowestRegion);
  MathBox box = layout_at(context, tree, kConditionSize, false);
  // The tree is laid out anew at the smaller size instead of scaling the box, so line widths with
  // a minimum of 1 pixel are computed afresh.
  if (box.width > avail)
    box = layout_at(context, tree, std::max(kConditionSize * avail / box.width, kNarrowestCondition), false);
  return box;
}

void paint_math(const CapData& cap, ImU32 ink) {
  // The structural check comes before the font lookup, so the text fallback does not depend on the
  // math families, whose absence would panic.
  if (!cap.math || !read_math_tree(*cap.math)) {
    paint_eq_text(cap.eq, ink);
    return;
  }
  const MathFonts fonts = math_fonts(*ImGui::GetIO().Fonts);
  const MathContext context{fonts, ink, ink};
  const float avail = std::max(ImGui::GetContentRegionAvail().x, kNarrowestRegion);
  for (const MathBox& line : formula_lines(context, *cap.math, avail)) paint_box_line(line, avail, ink, 4);
}

void paint_condition(ImU32 text, ImU32 accent, const Json* tree, const Json& condition) {
  ImGui::PushStyleColor(ImGuiCol_Text, accent);
  ImGui::TextUnformatted("•");
  ImGui::PopStyleColor();
  ImGui::SameLine();
  if (tree == nullptr) {
    wrapped_label(condition.is_string() ? condition.as_string() : nuvo::json_text(condition), body(text));
    return;
  }
  const MathFonts fonts = math_fonts(*ImGui::GetIO().Fonts);
  const MathContext context{fonts, text, text};
  // Measured after SameLine, so this is the width left to the right of the bullet.
  const float avail = std::max(ImGui::GetContentRegionAvail().x, kNarrowestRegion);
  paint_box_line(condition_box(context, *tree, avail), avail, text, 2);
}

}  // namespace qorven
