/*
 * Lays out large operators, bodies between stretching delimiters and matrices, building each
 * MathBox by placing finished child boxes at offsets from a common baseline. Offsets grow
 * downward, so a negative dy raises a part, while ascent and descent are distances up and down
 * from the baseline. Operators choose between stacked and side limits; delimited bodies and
 * matrices share draw_delimiter, which turns a text into paths or falls back to the font. A
 * child's measurements are read before it is moved into its parent, and that order has to stay.
 */
#include "math/stretch.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "math/layout.h"
#include "math/node.h"
#include "text.h"

namespace qorven {
namespace {

using nuvo::Json;

// The result drives three things: the symbol's scale and extent, side limits even in display
// style, and the horizontal shifts of those limits.
bool is_integral(std::string_view op) {
  return op == "∫" || op == "∬" || op == "∭" || op == "∮" || op == "∯";
}

// A limit node, or none for an absent argument or a JSON null.
const Json* limit_node(const Json* limit) { return limit != nullptr && !limit->is_null() ? limit : nullptr; }

// The operator symbol scaled up and centred on the math axis.
MathBox operator_symbol(const MathContext& context, std::string_view op, bool integral, const MathStyle& style) {
  const float e = style.size;
  const float scale = integral ? (style.display ? 1.75f : 1.25f) : (style.display ? 1.45f : 1.1f);
  MathBox glyph = layout_run(context.fonts, op, MathFamily::Math, e * scale, context.ink);
  // The extents above (h) and below (c) the glyph's own baseline are fixed fractions of the scaled
  // size, not measurements of the glyph.
  const float h = (integral ? 0.93f : 0.77f) * e * scale;
  const float c = (integral ? 0.26f : 0.25f) * e * scale;
  // Shifts the glyph so that the middle of its extent lies 0.3e above the formula's baseline. With
  // e = 10 and a display sum, h is 11.165 and c is 3.625, so b = -3 + 3.77 = 0.77; ascent 10.395
  // and descent 4.395 then centre on 3.
  const float b = -0.3f * e + (h - c) / 2;
  MathBox symbol;
  symbol.width = glyph.width;
  place_box(symbol, std::move(glyph), 0, b);
  // Set after place_box so that the assumed extent, and not the one of the placed glyph, decides
  // where the limits go.
  symbol.ascent = h - b;
  symbol.descent = c + b;
  return symbol;
}

// The limits centred above and below the operator.
MathBox stack_limits(MathBox&& op, std::optional<MathBox>&& upper, std::optional<MathBox>&& lower, float e) {
  float w = op.width;
  if (upper) w = std::fmax(w, upper->width);
  if (lower) w = std::fmax(w, lower->width);
  MathBox box;
  const float op_ascent = op.ascent;
  const float op_descent = op.descent;
  const float op_dx = (w - op.width) / 2;
  place_box(box, std::move(op), op_dx, 0);
  if (upper) {
    const float dx = (w - upper->width) / 2;
    // Keeps the limit's lowest point 0.12e above the operator's top: an operator ascent of 10.395,
    // e = 10 and a limit descent of 1 give dy = -12.595. The lower limit mirrors this with its
    // ascent.
    const float dy = -(op_ascent + 0.12f * e + upper->descent);
    place_box(box, std::move(*upper), dx, dy);
  }
  if (lower) {
    const float dx = (w - lower->width) / 2;
    const float dy = op_descent + 0.12f * e + lower->ascent;
    place_box(box, std::move(*lower), dx, dy);
  }
  // The parts were centred within w, so the spare 0.1e falls on the right only.
  box.width = w + 0.1f * e;
  return box;
}

// The limits set at the right of the operator, as scripts are.
MathBox side_limits(MathBox&& op, std::optional<MathBox>&& upper, std::optional<MathBox>&& lower, bool integral,
                    float e) {
  const float op_width = op.width;
  const float op_ascent = op.ascent;
  const float op_descent = op.descent;
  MathBox box;
  place_box(box, std::move(op), 0, 0);
  float extra = 0;
  if (upper) {
    extra = std::fmax(extra, upper->width);
    // The upper limit starts flush with an integral but 0.04e clear of other symbols; the lower
    // one is pulled 0.18e back from an integral's right edge.
    const float dx = op_width + (integral ? 0.0f : 0.04f * e);
    // The limit's baseline sits 0.35e below the operator's top, raised by the limit's own descent.
    // The cap of 0.1e stops a deep limit from being lifted far.
    const float dy = -(op_ascent - 0.35f * e + std::fmin(upper->descent, 0.1f * e));
    place_box(box, std::move(*upper), dx, dy);
  }
  if (lower) {
    extra = std::fmax(extra, lower->width);
    const float dx = op_width - (integral ? 0.18f * e : 0.0f);
    const float dy = op_descent - 0.1f * e + 0.5f * lower->ascent;
    place_box(box, std::move(*lower), dx, dy);
  }
  // Both limits share one column, so the wider one counts, not their sum. The 0.12e also absorbs
  // the upper limit's 0.04e shift.
  box.width = op_width + extra + 0.12f * e;
  return box;
}

// The points of a parenthesis bulging left (`left`) or right.
MathPath parenthesis(bool left, float w, float top, float bottom, float stroke) {
  MathPath path{{}, stroke};
  for (int k = 0; k <= 16; ++k) {
    const auto step = static_cast<float>(k);
    // The sine is 0 at both tips and 1 at k = 8, so a left parenthesis runs from x = 0.7w to 0.25w
    // and back, a right one from 0.3w to 0.75w and back.
    const float bulge = 0.45f * w * std::sin(std::numbers::pi_v<float> * step / 16);
    const float x = left ? 0.7f * w - bulge : 0.3f * w + bulge;
    path.points.push_back({x, top + (step / 16) * (bottom - top)});
  }
  return path;
}

// A curly brace: tips near the ends, a straight stem, a point in the middle.
MathPath brace(bool left, float w, float ascent, float descent, float stroke) {
  const float top = -ascent;
  const float mid = (descent - ascent) / 2;
  MathPath path{{}, stroke};
  for (int k = 0; k <= 48; ++k) {
    const float y = top + (static_cast<float>(k) / 48) * (ascent + descent);
    // The distance from the middle, 0 there and 1 at the tips; the clamp keeps rounding from
    // pushing s above 1.
    const float q = std::fmin(std::fabs(y - mid) / (0.5f * (ascent + descent)), 1.0f);
    float f = 0.45f;
    if (q > 0.82f) {
      // The polynomial s * s * (3 - 2 * s) is flat at both ends, so the curve leaves the stem
      // without a kink. A left brace has x = 0.45w on the stem, 0.82w at the tips and 0.08w at the
      // middle point.
      const float s = (q - 0.82f) / 0.18f;
      f = 0.45f + 0.37f * s * s * (3 - 2 * s);
    } else if (q < 0.18f) {
      const float s = (0.18f - q) / 0.18f;
      f = 0.45f - 0.37f * s * s * (3 - 2 * s);
    }
    path.points.push_back({left ? f * w : (1 - f) * w, y});
  }
  return path;
}

// The drawn shapes of a delimiter; none for a text that is not drawn.
std::optional<std::vector<MathPath>> delimiter_paths(std::string_view text, float w, float ascent, float descent,
                                                     float stroke) {
  const float top = -ascent;
  const float bottom = descent;
  // Halfway between top and bottom, not the baseline: ascent 10 and descent 4 give -3.
  const float mid = (descent - ascent) / 2;
  using Points = std::vector<ImVec2>;
  auto one = [&](Points points) { return std::vector<MathPath>{MathPath{std::move(points), stroke}}; };
  if (text == "(") return std::vector<MathPath>{parenthesis(true, w, top, bottom, stroke)};
  if (text == ")") return std::vector<MathPath>{parenthesis(false, w, top, bottom, stroke)};
  if (text == "[") return one({{0.8f * w, top}, {0.35f * w, top}, {0.35f * w, bottom}, {0.8f * w, bottom}});
  if (text == "]") return one({{0.2f * w, top}, {0.65f * w, top}, {0.65f * w, bottom}, {0.2f * w, bottom}});
  if (text == "⌈") return one({{0.8f * w, top}, {0.35f * w, top}, {0.35f * w, bottom}});
  if (text == "⌊") return one({{0.35f * w, top}, {0.35f * w, bottom}, {0.8f * w, bottom}});
  if (text == "⌉") return one({{0.2f * w, top}, {0.65f * w, top}, {0.65f * w, bottom}});
  if (text == "⌋") return one({{0.65f * w, top}, {0.65f * w, bottom}, {0.2f * w, bottom}});
  if (text == "|") return one({{0.5f * w, top}, {0.5f * w, bottom}});
  if (text == "‖")
    return std::vector<MathPath>{MathPath{{{0.35f * w, top}, {0.35f * w, bottom}}, stroke},
                                 MathPath{{{0.65f * w, top}, {0.65f * w, bottom}}, stroke}};
  if (text == "⟨") return one({{0.8f * w, top}, {0.25f * w, mid}, {0.8f * w, bottom}});
  if (text == "⟩") return one({{0.2f * w, top}, {0.75f * w, mid}, {0.2f * w, bottom}});
  if (text == "{") return std::vector<MathPath>{brace(true, w, ascent, descent, stroke)};
  if (text == "}") return std::vector<MathPath>{brace(false, w, ascent, descent, stroke)};
  return std::nullopt;
}

}  // namespace

MathBox layout_large_op(const MathContext& context, std::string_view op, const Json* lower, const Json* upper,
                        const MathStyle& style) {
  const float e = style.size;
  // Limits leave display style, so a large operator nested inside one takes the smaller scale and
  // side limits.
  const MathStyle limit_style{script_size(style), style.base_size, false};
  std::optional<MathBox> upper_box;
  std::optional<MathBox> lower_box;
  if (const Json* node = limit_node(upper)) upper_box = layout_math(context, *node, limit_style);
  if (const Json* node = limit_node(lower)) lower_box = layout_math(context, *node, limit_style);
  const bool integral = is_integral(op);
  // An operator of several characters is set at normal size with stacked limits in every style;
  // the display flag matters only for single symbols.
  if (nuvo::count_chars(op) > 1) {
    MathBox word = layout_run(context.fonts, op, MathFamily::Math, e, context.ink);
    return stack_limits(std::move(word), std::move(upper_box), std::move(lower_box), e);
  }
  MathBox symbol = operator_symbol(context, op, integral, style);
  if (!integral && style.display)
    return stack_limits(std::move(symbol), std::move(upper_box), std::move(lower_box), e);
  return side_limits(std::move(symbol), std::move(upper_box), std::move(lower_box), integral, e);
}

MathBox draw_delimiter(const MathFonts& fonts, ImU32 ink, std::string_view text, float ascent, float descent,
                       float size) {
  const float w = 0.45f * size;
  // The floor of 1.3 takes over below a size of about 17.3, keeping small delimiters from becoming
  // too thin.
  const float stroke = std::fmax(0.075f * size, 1.3f);
  std::optional<std::vector<MathPath>> paths = delimiter_paths(text, w, ascent, descent, stroke);
  // The fallback run is set at the plain size; ascent and descent have no effect on it.
  if (!paths) return layout_run(fonts, text, MathFamily::Math, size, ink);
  MathBox box;
  for (MathPath& path : *paths) box.items.push_back(std::move(path));
  box.width = w;
  box.ascent = ascent;
  box.descent = descent;
  return box;
}

MathBox layout_delimited(const MathFonts& fonts, ImU32 ink, std::string_view left, std::string_view right,
                         MathBox&& body, float size) {
  const float s = size;
  // At size 10 a body of 9 + 4 = 13 exceeds 11.5, so its delimiters are drawn with ascent 9.8 and
  // descent 4.8; a body of 8 + 3 = 11 keeps the font's glyphs.
  const bool tall = body.ascent + body.descent > 1.15f * s;
  // The floors 0.74s and 0.22s matter for a body that is tall on one side of the baseline only:
  // its delimiters still reach a normal distance on the other side.
  const float ascent = 0.08f * s + std::fmax(0.74f * s, body.ascent);
  const float descent = 0.08f * s + std::fmax(0.22f * s, body.descent);
  auto side = [&](std::string_view text) {
    if (text.empty()) {
      MathBox gap;
      gap.width = 0.05f * s;
      return gap;
    }
    return tall ? draw_delimiter(fonts, ink, text, ascent, descent, s)
                : layout_run(fonts, text, MathFamily::Math, s, ink);
  };
  const float pad = (tall ? 0.1f : 0.04f) * s;
  MathBox opening = side(left);
  MathBox closing = side(right);
  MathBox box;
  float x = 0;
  const float opening_width = opening.width;
  place_box(box, std::move(opening), x, 0);
  x += opening_width;
  x += pad;
  const float body_width = body.width;
  place_box(box, std::move(body), x, 0);
  x += body_width;
  x += pad;
  const float closing_width = closing.width;
  place_box(box, std::move(closing), x, 0);
  x += closing_width;
  box.width = x;
  return box;
}

MathBox layout_matrix(const MathContext& context, const Json& rows, std::string_view left, std::string_view right,
                      std::string_view alignment, const MathStyle& style) {
  const float e = style.size;
  // Cells keep the full size but not display style, so a sum in a cell gets side limits.
  const MathStyle cell_style{e, style.base_size, false};
  std::vector<std::vector<MathBox>> cells;
  if (rows.is_array()) {
    for (const Json& row : rows.items()) {
      // Added even when the JSON row is not an array; such a row stays empty but still takes up
      // height.
      std::vector<MathBox>& laid = cells.emplace_back();
      if (row.is_array())
        for (const Json& cell : row.items()) laid.push_back(layout_math(context, cell, cell_style));
    }
  }

  std::size_t columns = 0;
  // Rows may differ in length; a shorter one leaves its last columns blank.
  for (const auto& row : cells) columns = std::max(columns, row.size());
  std::vector<float> column_width(columns, 0.0f);
  std::vector<float> row_ascent;
  std::vector<float> row_descent;
  for (const auto& row : cells) {
    float ascent = 0.7f * e;
    float descent = 0.2f * e;
    for (std::size_t j = 0; j < row.size(); ++j) {
      column_width[j] = std::fmax(column_width[j], row[j].width);
      ascent = std::fmax(ascent, row[j].ascent);
      descent = std::fmax(descent, row[j].descent);
    }
    row_ascent.push_back(ascent);
    row_descent.push_back(descent);
  }
  float height = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) height += 0.28f * e;
    height += row_ascent[i] + row_descent[i];
  }
  // Puts the middle of the block 0.3e above the baseline, as operator_symbol does. With e = 10 and
  // two rows of 7 + 2, height is 9 + 2.8 + 9 = 20.8 and top is 13.4, so the row baselines fall at
  // -6.4 and 5.4.
  const float top = 0.3f * e + height / 2;

  // Where a cell sits in its column and the gap that follows the column.
  auto offset = [&](std::size_t j, float cell_width) {
    if (alignment == "l") return 0.0f;
    // Columns alternate here: even indices are set right, odd ones left.
    if (alignment == "rl") return j % 2 == 0 ? column_width[j] - cell_width : 0.0f;
    return (column_width[j] - cell_width) / 2;
  };
  auto gap_after = [&](std::size_t j) {
    // No gap follows the last column, so the width ends at the column's edge.
    if (j + 1 >= columns) return 0.0f;
    if (alignment == "l") return e;
    if (alignment == "rl") return j % 2 == 0 ? e : 0.0f;
    return 0.8f * e;
  };

  MathBox matrix;
  float y = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const float dy = y - top + row_ascent[i];
    float x = 0;
    for (std::size_t j = 0; j < cells[i].size(); ++j) {
      const float dx = x + offset(j, cells[i][j].width);
      place_box(matrix, std::move(cells[i][j]), dx, dy);
      x += column_width[j] + gap_after(j);
    }
    y += row_ascent[i] + row_descent[i] + 0.28f * e;
  }
  for (std::size_t j = 0; j < columns; ++j) matrix.width += column_width[j] + gap_after(j);
  matrix.ascent = std::fmax(matrix.ascent, top);
  matrix.descent = std::fmax(matrix.descent, height - top);
  // Without delimiters the 0.18e side padding is dropped too; with only one delimiter, both sides
  // still get it.
  if (left.empty() && right.empty()) return matrix;

  // Read before the matrix is moved into the box. Unlike in layout_delimited, the delimiters are
  // drawn at this extent however low the matrix is.
  const float ascent = matrix.ascent + 0.06f * e;
  const float descent = matrix.descent + 0.06f * e;
  MathBox box;
  float x = 0;
  auto add = [&](MathBox&& part) {
    const float width = part.width;
    place_box(box, std::move(part), x, 0);
    x += width;
  };
  if (!left.empty()) add(draw_delimiter(context.fonts, context.ink, left, ascent, descent, e));
  x += 0.18f * e;
  add(std::move(matrix));
  x += 0.18f * e;
  if (!right.empty()) add(draw_delimiter(context.fonts, context.ink, right, ascent, descent, e));
  box.width = x;
  return box;
}

}  // namespace qorven
