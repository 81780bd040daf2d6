/*
 * Reads a JSON value as a rectangular matrix and draws matrices as coloured squares with labels
 * along two sides. Drawing fixes one layout first, the side of the square cells and the left edge,
 * and the cells and labels both work from it, so they stay lined up. Colour class shows the sign
 * of a number and opacity its size relative to the largest in the matrix.
 */
#include "figures/heat_map.h"

#include <algorithm>
#include <cmath>

#include "figures/axes.h"
#include "figures/labels.h"
#include "figures/plan.h"
#include "figures/svg.h"
#include "num/float_text.h"

namespace nuvo {
namespace {

// These limits apply when a matrix is read from JSON; draw_heat_map itself does not check them.
constexpr std::size_t kMostRows = 40;
constexpr std::size_t kMostColumns = 40;
// The grid is centred in a band 394 wide from x 110 and starts at y 52.
constexpr double kBandLeft = 110;
constexpr double kBandWidth = 394;
constexpr double kBandHeight = 254;
constexpr double kTop = 52;
constexpr double kLargestCell = 70;
// Up to this many cells, such as 12 by 12, the numbers are written into them.
constexpr std::size_t kMostValueCells = 144;
constexpr double kLabelsPerSide = 16;
constexpr std::size_t kRowLabelLength = 10;

struct HeatLayout {
  std::size_t row_count = 0;
  std::size_t column_count = 0;
  double side = 0;
  double left = 0;
};

// Infinities and NaN are passed over, so one of them cannot wash out the shading; with no finite
// number the result is 0.
double largest_magnitude(const NumberMatrix& rows) {
  double g = 0;
  for (const auto& row : rows) {
    for (const double w : row) {
      if (std::isfinite(w)) g = std::max(g, std::fabs(w));
    }
  }
  return g;
}

void draw_cells(std::string& body, const NumberMatrix& rows, const HeatLayout& layout) {
  const double s = layout.side;
  const double g = largest_magnitude(rows);
  const double font_size = std::clamp(0.32 * s, 8.0, 14.0);
  const bool value_texts = layout.row_count * layout.column_count <= kMostValueCells;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const double x = layout.left + static_cast<double>(c) * s;
      const double y = kTop + static_cast<double>(r) * s;
      const double w = rows[r][c];
      // A cell without a finite number still gets a frame at its place, but no shading and no
      // text.
      if (!std::isfinite(w)) {
        const std::string side = svg_fixed(s, 1);
        append_filled(body, "<rect class=\"nuvop-f\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/>",
                      {svg_fixed(x, 1), svg_fixed(y, 1), side, side});
        continue;
      }
      // Opacity runs from 0.12 for zero to 0.90 for the largest magnitude, so that a zero stays
      // visible: with a largest of 10, -5 gets 0.51. An all-zero matrix is handled apart, to avoid
      // dividing by zero.
      const double opacity = g == 0 ? 0.12 : std::fabs(w) * 0.78 / g + 0.12;
      // One unit less than the cell, which leaves a thin gap between neighbours.
      const std::string inner = svg_fixed(s - 1, 1);
      append_filled(body, "<rect class=\"{}\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill-opacity=\"{}\"/>",
                    {w < 0 ? "nuvop-hn" : "nuvop-hp", svg_fixed(x, 1), svg_fixed(y, 1), inner, inner,
                     svg_fixed(opacity, 2)});
      if (!value_texts) continue;
      append_filled(body,
                    "<text class=\"nuvop-ht\" x=\"{}\" y=\"{}\" text-anchor=\"middle\" font-size=\"{}\">{}</text>",
                    {svg_fixed(x + s / 2, 1), svg_fixed(y + s / 2 + 0.35 * font_size, 1), svg_fixed(font_size, 0),
                     xml_escape(format_significant(w, 3))});
    }
  }
}

// Every step-th label of a side, so that at most 16 are drawn.
std::size_t label_step(std::size_t count) {
  // For 40 entries 40 / 16 is 2.5, rounded up to a step of 3, which draws 14 labels; up to 16
  // entries are all labelled.
  return static_cast<std::size_t>(std::max(std::ceil(static_cast<double>(count) / kLabelsPerSide), 1.0));
}

void draw_labels(std::string& body, const std::vector<std::string>& row_labels,
                 const std::vector<std::string>& column_labels, const HeatLayout& layout) {
  const double s = layout.side;
  const std::string font_size = svg_fixed(std::clamp(0.6 * s, 8.0, 12.0), 0);
  const std::size_t row_step = label_step(layout.row_count);
  for (std::size_t i = 0; i < row_labels.size(); i += row_step) {
    append_filled(body,
                  "<text class=\"nuvop-lt\" x=\"{}\" y=\"{}\" text-anchor=\"end\" font-size=\"{}\">{}</text>",
                  {svg_fixed(layout.left - 5, 1), svg_fixed(kTop + (static_cast<double>(i) + 0.5) * s + 4, 1),
                   font_size, xml_escape(truncate_text(row_labels[i], kRowLabelLength))});
  }
  const std::size_t column_step = label_step(layout.column_count);
  // Column labels keep their ends, cut to what the cells they stand under hold.
  const double fits = std::floor(s * static_cast<double>(column_step) / 7.5);
  const auto length = static_cast<std::size_t>(std::min(fits >= 3 ? fits : 2.0, 8.0));
  const std::string label_y = svg_fixed(kTop + s * static_cast<double>(layout.row_count) + 15, 1);
  for (std::size_t j = 0; j < column_labels.size(); j += column_step) {
    append_filled(body,
                  "<text class=\"nuvop-lt\" x=\"{}\" y=\"{}\" text-anchor=\"middle\" font-size=\"{}\">{}</text>",
                  {svg_fixed(layout.left + (static_cast<double>(j) + 0.5) * s, 1), label_y, font_size,
                   xml_escape(shorten_left(column_labels[j], length))});
  }
}

}  // namespace

std::optional<NumberMatrix> json_number_matrix(const Json& value) {
  // An empty or overlong array is refused before its rows are read, so the first row below exists.
  if (!value.is_array() || value.items().empty() || value.items().size() > kMostRows) return std::nullopt;
  NumberMatrix rows;
  for (const Json& row : value.items()) {
    if (!row.is_array()) return std::nullopt;
    std::optional<std::vector<double>> numbers = json_finite_numbers(row.items());
    if (!numbers) return std::nullopt;
    rows.push_back(std::move(*numbers));
  }
  // The first row sets the width, and a row of another length rejects the whole matrix, since
  // drawing takes its column count from the first row alone.
  const std::size_t width = rows.front().size();
  if (width == 0 || width > kMostColumns) return std::nullopt;
  if (std::ranges::any_of(rows, [width](const auto& row) { return row.size() != width; })) return std::nullopt;
  return rows;
}

std::string draw_heat_map(const NumberMatrix& rows, const std::vector<std::string>& row_labels,
                          const std::vector<std::string>& column_labels, std::string_view note) {
  std::string body;
  draw_note(body, note);
  // The note is still drawn for an empty matrix; the layout below needs a first row.
  if (rows.empty()) return body;
  HeatLayout layout;
  layout.row_count = rows.size();
  layout.column_count = rows.front().size();
  const auto r = static_cast<double>(layout.row_count);
  const auto c = static_cast<double>(layout.column_count);
  // The tightest of width, height and the cap wins, so cells stay square and inside the band: 3 by
  // 3 gives 70 and a left edge of 202, while 20 by 20 gives 12.7, limited by the height, and a
  // left edge of 180.
  layout.side = std::min({kBandWidth / c, kBandHeight / r, kLargestCell});
  layout.left = (kBandWidth - layout.side * c) * 0.5 + kBandLeft;
  draw_cells(body, rows, layout);
  draw_labels(body, row_labels, column_labels, layout);
  return body;
}

}  // namespace nuvo
