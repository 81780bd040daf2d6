/*
 * Draws how one numeric answer changes when a text input is cut to shorter prefixes. prefix_figure
 * takes the first answer series and up to two qualifying texts, then hands over to a line chart
 * for one text or a heat map for two. Both solve the request again with the cut texts under the
 * shared run budget, but read the value for the full texts from the answer already at hand. Each
 * gives up when too few prefixes yield a value.
 */
#include "figures/prefix_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "figures/heat_map.h"
#include "figures/labels.h"
#include "figures/lines.h"
#include "figures/prefix_inputs.h"
#include "figures/resolve.h"
#include "num/shown_numbers.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr std::size_t kMostPrefixTexts = 2;
constexpr std::uint64_t kMostPrefixPoints = 40;
constexpr std::size_t kLeastPrefixPoints = 3;
constexpr std::uint64_t kLeastGridSide = 3;
// Bounds the heat map at 100 cells, however large the run allowance is.
constexpr std::uint64_t kMostGridSide = 10;
constexpr std::size_t kLeastGridCells = 4;

// The largest r with r * r <= n.
std::uint64_t whole_square_root(std::uint64_t n) {
  // The double root is an estimate, since a large n loses digits in the conversion; the loops then
  // step it down or up. For n = 10 it starts at 3 and stays there, as 9 <= 10 < 16.
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// The text of the first k characters.
std::string prefix_text(std::span<const char32_t> chars, std::size_t k) { return chars_to_string(chars.first(k)); }

// Cuts one text and leaves the other inputs as the request gave them.
std::optional<FigureSpec> one_text_figure(EvalBudget& budget, const PlanContext& context,
                                          const SeriesSelector& selector, const std::string& y_title,
                                          const TextInput& input) {
  // Lengths count characters, not bytes, so a cut never splits a multi-byte character.
  const std::vector<char32_t> chars = collect_chars(input.text);
  const std::size_t n = chars.size();
  const std::optional<double> own = series_value(context.outputs, selector);
  ChartSeries series;
  std::vector<double> present;
  // The allowance is read once, before the first solve, so the lengths are spread evenly up to the
  // full text and don't shift as the solves use up runs.
  for (const std::size_t k : prefix_lengths(n, std::min(run_allowance(budget), kMostPrefixPoints))) {
    const std::optional<double> value =
        k == n ? own
               : solved_series_value(
                     budget, inputs_with_text(context.request_inputs, input.name, prefix_text(chars, k)), selector);
    if (value) present.push_back(*value);
    // A length without a value still gets its place as an empty point, but doesn't count towards
    // the least number of points.
    series.points.push_back(value ? std::optional(ChartPoint{static_cast<double>(k), *value}) : std::nullopt);
  }
  // The marker and the caption below read *own, so without a value for the full text there is no
  // chart.
  if (present.size() < kLeastPrefixPoints || !values_vary(present) || !own) return std::nullopt;

  LineChart chart;
  chart.series = {std::move(series)};
  chart.x_lo = 1;
  chart.x_hi = static_cast<double>(n);
  chart.x_title = "Length of the prefix of " + input.name;
  chart.y_title = y_title;
  chart.marker = ChartPoint{static_cast<double>(n), *own};
  chart.marker_text = "your full input";
  chart.note = context.headline;
  chart.discrete = true;
  chart.whole_number_x = true;

  const std::string label = strip_trailing_parenthetical(y_title);
  FigureSpec spec;
  spec.title = label + " for growing prefixes of " + input.name;
  spec.body = draw_line_chart(chart);
  spec.caption = capitalize_first(label) + " for the first 1, 2, ... letters of " + input.name +
                 "; the last point is your full input (" + series_label(selector) + " = " +
                 number_text(*own, kFigureDigits) + ").";
  return spec;
}

std::optional<FigureSpec> two_text_figure(EvalBudget& budget, const PlanContext& context,
                                          const SeriesSelector& selector, const std::string& y_title,
                                          const TextInput& rows_input, const TextInput& columns_input) {
  // The square root keeps the whole grid within the allowance: 30 runs give a side of 5, so at
  // most 25 cells. Fewer than 9 runs give a side below 3 and no figure.
  const std::uint64_t side = whole_square_root(run_allowance(budget));
  if (side < kLeastGridSide) return std::nullopt;
  const std::vector<char32_t> row_chars = collect_chars(rows_input.text);
  const std::vector<char32_t> column_chars = collect_chars(columns_input.text);
  // Each list ends with the full length, which puts the full pair of texts in the last row and
  // column, as the caption says.
  const std::vector<std::size_t> rows = prefix_lengths(row_chars.size(), std::min(side, kMostGridSide));
  const std::vector<std::size_t> columns = prefix_lengths(column_chars.size(), std::min(side, kMostGridSide));

  // NaN stands for a cell without a value; only cells that get a number count as finite.
  NumberMatrix grid(rows.size(), std::vector<double>(columns.size(), std::numeric_limits<double>::quiet_NaN()));
  std::size_t finite = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      std::optional<double> value;
      // The full pair is the user's own request, so its cell costs no run.
      if (rows[r] == row_chars.size() && columns[c] == column_chars.size()) {
        value = series_value(context.outputs, selector);
      } else {
        const std::vector<NamedInput> first =
            inputs_with_text(context.request_inputs, rows_input.name, prefix_text(row_chars, rows[r]));
        // Builds on the list that already has the first text cut, so the solve sees both cuts at
        // once.
        const std::vector<NamedInput> both =
            inputs_with_text(first, columns_input.name, prefix_text(column_chars, columns[c]));
        value = solved_series_value(budget, both, selector);
      }
      if (!value) continue;
      grid[r][c] = *value;
      ++finite;
    }
  }
  if (finite < kLeastGridCells) return std::nullopt;

  const std::string label = strip_trailing_parenthetical(y_title);
  FigureSpec spec;
  spec.title = label + " for the prefixes of " + rows_input.name + " and " +
               columns_input.name;
  spec.body = draw_heat_map(grid, prefix_labels(rows, row_chars), prefix_labels(columns, column_chars),
                            context.headline);
  spec.caption = "Each cell: " + lowercase_leading_word(label) + " for the first letters of " + rows_input.name +
                 " (row, its last letters shown) and of " + columns_input.name +
                 " (column); the bottom-right cell is your full input.";
  return spec;
}

}  // namespace

std::optional<FigureSpec> prefix_figure(EvalBudget& budget, const PlanContext& context) {
  // The empty test must come first, because front() on an empty vector is undefined.
  if (context.series.empty() || context.series.front().index) return std::nullopt;
  const SeriesSelector& selector = context.series.front();
  const std::string y_title = series_axis_label(context.outputs, selector);
  // Texts come in request order, so the first one makes the rows and the second the columns.
  // Further texts keep their full value in each solve.
  const std::vector<TextInput> texts = prefix_text_inputs(context.request_inputs, context.inputs, kMostPrefixTexts);
  if (texts.size() == 2) return two_text_figure(budget, context, selector, y_title, texts[0], texts[1]);
  if (texts.size() == 1) return one_text_figure(budget, context, selector, y_title, texts[0]);
  return std::nullopt;
}

}  // namespace nuvo
