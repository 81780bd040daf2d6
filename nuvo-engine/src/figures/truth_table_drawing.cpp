/*
 * Draws a truth table or a Karnaugh map as SVG markup appended to one string, which the caller
 * gets back. Both drawings check the number of variables, derive the grid from it, scale the cells
 * to fit a fixed area and then emit headings, cells and an optional ring around one row or cell.
 * They share one cell numbering, in which the first variable is the highest bit of the index, so
 * the same list of cells and the same ring index fit either drawing.
 */
#include "figures/truth_table_drawing.h"

#include <algorithm>
#include <cmath>

#include "figures/axes.h"
#include "figures/labels.h"
#include "figures/svg.h"
#include "num/shown_numbers.h"
#include "panic.h"

namespace nuvo {
namespace {

// Consecutive results differ in one bit: 0, 1, 2, 3 become 0, 1, 3, 2. Neighbouring rows or
// columns of the map therefore differ in one variable.
std::size_t gray_code(std::size_t i) { return i ^ (i >> 1); }

// Must run before the grid is sized: the number of cells is 2 to the number of variables, and a
// shift by the full word width would be undefined.
void require_few_variables(const std::vector<std::string>& variables) {
  if (variables.size() > kMostTruthVariables) panic("truth table drawing: too many variables");
}

// Covers first up to but not including last; an empty range gives an empty text.
std::string joined(const std::vector<std::string>& names, std::size_t first, std::size_t last) {
  std::string text;
  for (std::size_t i = first; i < last; ++i) {
    if (i > first) text += ' ';
    text += names[i];
  }
  return text;
}

// A value cell: grey for 0 (also -0.0), the accent colour otherwise, and the
// value written on it.
void draw_value_cell(std::string& body, double value, double x, double y, double side_x, double side_y,
                     double text_x, double text_y, const std::string& font_size) {
  append_filled(body,
                "<rect class=\"{}\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/>"
                "<text class=\"nuvop-bt\" x=\"{}\" y=\"{}\" text-anchor=\"middle\" font-size=\"{}\">{}</text>",
                {value == 0 ? "nuvop-b4" : "nuvop-b", svg_fixed(x, 1), svg_fixed(y, 1), svg_fixed(side_x, 1),
                 svg_fixed(side_y, 1), svg_fixed(text_x, 1), svg_fixed(text_y, 1), font_size,
                 xml_escape(number_text(value, kFigureDigits))});
}

void draw_ring(std::string& body, double x, double y, double width, double height) {
  append_filled(body, "<rect class=\"nuvop-k\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/>",
                {svg_fixed(x, 1), svg_fixed(y, 1), svg_fixed(width, 1), svg_fixed(height, 1)});
}

// Null for an index past the list as well as for a cell without a value, so a column may hold
// fewer cells than the table has rows.
const TruthCell* cell_at(const std::vector<TruthCell>& cells, std::size_t index) {
  return index < cells.size() && cells[index].has_value ? &cells[index] : nullptr;
}

}  // namespace

std::string draw_truth_table(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns,
                             std::optional<std::size_t> ring, std::string_view note) {
  require_few_variables(variables);
  const std::size_t n = variables.size();
  const std::size_t rows = std::size_t{1} << n;
  const std::size_t k = n + columns.size();
  const auto row_count = static_cast<double>(rows);
  const auto table_columns = static_cast<double>(k);
  // Centred in the 520-wide frame and in the band from y 34 to 334.
  const double h = std::min(300 / (row_count + 1), 24.0);
  // Three variables and one value column make k = 4: w = min(110, 72) = 72 and left = (520 - 288)
  // / 2 = 116.
  const double w = std::min(440 / table_columns, 72.0);
  const double top = (300 - h * (row_count + 1)) / 2 + 34;
  const double left = (520 - table_columns * w) / 2;
  // The size follows the row height between 8 and 14: a height of 24 gives 17.28, held to 14.
  const std::string font_size = svg_fixed(std::min(14.0, std::max(8.0, 0.72 * h)), 0);
  const double baseline = 0.72 * h;
  // Headings are cut to the column, at about 6.8 units a character but never below 3 characters: a
  // width of 72 allows 10.
  const auto heading_length = static_cast<std::size_t>(std::max(3.0, std::floor(w / 6.8)));
  const double values_left = left + static_cast<double>(n) * w;
  const auto column_centre = [&](std::size_t i) { return svg_fixed(left + (static_cast<double>(i) + 0.5) * w, 1); };

  std::string body;
  draw_note(body, note);
  for (std::size_t i = 0; i < k; ++i) {
    const std::string& name = i < n ? variables[i] : columns[i - n].name;
    append_filled(body,
                  "<text class=\"nuvop-bt\" x=\"{}\" y=\"{}\" text-anchor=\"middle\" font-size=\"{}\">{}</text>",
                  {column_centre(i), svg_fixed(top + baseline, 1), font_size,
                   xml_escape(truncate_text(name, heading_length))});
  }
  // One line parts the variables from the values, the other the headings from the rows.
  append_filled(body,
                "<line class=\"nuvop-g\" x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\"/>"
                "<line class=\"nuvop-g\" x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\"/>",
                {svg_fixed(values_left, 1), svg_fixed(top, 1), svg_fixed(values_left, 1),
                 svg_fixed(top + h * (row_count + 1), 1), svg_fixed(left, 1), svg_fixed(top + h, 1),
                 svg_fixed(left + table_columns * w, 1), svg_fixed(top + h, 1)});
  for (std::size_t r = 0; r < rows; ++r) {
    // Row 0 starts one row height down, below the headings.
    const double y0 = top + static_cast<double>(r + 1) * h;
    const std::string text_y = svg_fixed(y0 + baseline, 1);
    for (std::size_t i = 0; i < n; ++i) {
      // The row number in binary, first variable leftmost: with n = 3, row 5 reads 1 0 1.
      append_filled(body, "<text class=\"nuvop-t\" x=\"{}\" y=\"{}\" text-anchor=\"middle\" font-size=\"{}\">{}</text>",
                    {column_centre(i), text_y, font_size, ((r >> (n - 1 - i)) & 1) ? "1" : "0"});
    }
    for (std::size_t j = 0; j < columns.size(); ++j) {
      const double x0 = values_left + static_cast<double>(j) * w;
      if (const TruthCell* cell = cell_at(columns[j].cells, r)) {
        draw_value_cell(body, cell->value, x0 + 3, y0 + 1, w - 6, h - 2, x0 + w / 2, y0 + baseline, font_size);
      } else {
        // A dash marks a missing value, so that it is not taken for a 0.
        append_filled(body, "<text class=\"nuvop-t\" x=\"{}\" y=\"{}\" text-anchor=\"middle\" font-size=\"{}\">-</text>",
                      {svg_fixed(x0 + w / 2, 1), text_y, font_size});
      }
    }
    // The ring stands 2 units wider than the table on each side.
    if (ring == r) draw_ring(body, left - 2, y0, table_columns * w + 4, h);
  }
  return body;
}

std::string draw_karnaugh_map(const std::vector<std::string>& variables, const std::vector<TruthCell>& cells,
                              std::optional<std::size_t> ring, std::string_view note) {
  require_few_variables(variables);
  const std::size_t n = variables.size();
  // With an odd count the columns take the extra variable: three variables give 2 rows by 4
  // columns. A single variable leaves row_bits at 0, which makes one row with an empty label.
  const std::size_t row_bits = n / 2;
  const std::size_t column_bits = n - row_bits;
  const std::size_t row_groups = std::size_t{1} << row_bits;
  const std::size_t column_count = std::size_t{1} << column_bits;
  const auto r_count = static_cast<double>(row_groups);
  const auto c_count = static_cast<double>(column_count);
  // Cells are square, so the tighter direction decides: 4 columns by 2 rows give min(95, 120, 48)
  // = 48.
  const double s = std::min({380 / c_count, 240 / r_count, 48.0});
  const double f = std::min(14.0, std::max(8.0, 0.4 * s));
  const std::string font_size = svg_fixed(f, 0);
  const double x0 = (380 - c_count * s) / 2 + 120;

  std::string body;
  draw_note(body, note);
  append_filled(body,
                "<text class=\"nuvop-l\" x=\"{}\" y=\"48\" text-anchor=\"middle\">{}</text>"
                "<text class=\"nuvop-l\" x=\"{}\" y=\"{}\" text-anchor=\"end\">{}</text>",
                {svg_fixed(x0 + c_count * s / 2, 1), xml_escape(joined(variables, row_bits, n)), svg_fixed(x0 - 40, 1),
                 svg_fixed(68, 1), xml_escape(joined(variables, 0, row_bits))});
  for (std::size_t c = 0; c < column_count; ++c) {
    append_filled(body, "<text class=\"nuvop-lt\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>",
                  {svg_fixed(x0 + (static_cast<double>(c) + 0.5) * s, 1), svg_fixed(68, 1),
                   bit_string(gray_code(c), column_bits)});
  }
  for (std::size_t r = 0; r < row_groups; ++r) {
    const double y0 = 74 + static_cast<double>(r) * s;
    const double yc = y0 + s / 2;
    append_filled(body, "<text class=\"nuvop-lt\" x=\"{}\" y=\"{}\" text-anchor=\"end\">{}</text>",
                  {svg_fixed(x0 - 6, 1), svg_fixed(yc + 4, 1), bit_string(gray_code(r), row_bits)});
    // Positions turn into cell indices through the Gray codes: with three variables, row 1 and
    // column 2 have codes 1 and 3, so the index is (1 << 2) | 3 = 7.
    for (std::size_t c = 0; c < column_count; ++c) {
      const double xc = x0 + static_cast<double>(c) * s;
      // Row variables take the high bits of the row index, column variables the low bits.
      const std::size_t index = (gray_code(r) << column_bits) | gray_code(c);
      if (const TruthCell* cell = cell_at(cells, index)) {
        // The drawn square is 2 units smaller than its pitch, which leaves a gap between
        // neighbours; the text centre moves left by 1 to match.
        draw_value_cell(body, cell->value, xc, y0, s - 2, s - 2, xc + s / 2 - 1, yc + 0.35 * f, font_size);
      } else {
        append_filled(body, "<rect class=\"nuvop-f\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/>",
                      {svg_fixed(xc, 1), svg_fixed(y0, 1), svg_fixed(s - 2, 1), svg_fixed(s - 2, 1)});
      }
      // The ring reaches 2 units past the drawn square on each side. An empty ring equals no
      // index, so nothing is drawn then.
      if (ring == index) draw_ring(body, xc - 2, y0 - 2, s + 2, s + 2);
    }
  }
  return body;
}

// The lowest n bits, highest first: value 5 with n = 4 gives 0101, and n = 0 an empty text.
std::string bit_string(std::uint64_t value, std::size_t n) {
  std::string bits;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t bit = n - 1 - i;
    // Shifting a 64-bit value by 64 or more is undefined, so positions beyond its width read 0.
    bits += bit < 64 && ((value >> bit) & 1) ? '1' : '0';
  }
  return bits;
}

}  // namespace nuvo
