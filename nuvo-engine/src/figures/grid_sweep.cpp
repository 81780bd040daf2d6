/*
 * Maps which short text answer a problem gives over a grid of two inputs' values. The run
 * allowance sets the side of the grid, which caps the values picked for each axis; both scales
 * must exist before any solve is spent. The solves then fill a list of cells and a list of
 * distinct answers, and a cell refers to its values and its answer by index. The cells are drawn
 * first, so that the axes and the ring marking the user's inputs lie on top.
 */
#include "figures/grid_sweep.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "figures/axes.h"
#include "figures/count_texts.h"
#include "figures/labels.h"
#include "figures/resolve.h"
#include "figures/svg.h"
#include "figures/sweep_ranges.h"
#include "figures/sweep_samples.h"
#include "panic.h"

namespace nuvo {
namespace {

// Below 25 runs the side would fall under 5 and no grid is made; 121 caps it at 11.
constexpr std::uint64_t kLeastGridRuns = 25;
constexpr std::uint64_t kMostGridRuns = 121;
constexpr std::size_t kSmallestGrid = 5;
constexpr std::size_t kMostCategories = 4;
constexpr std::size_t kFewestCategories = 2;
constexpr std::size_t kFewestCells = 8;

// Indices into the x values, the y values and the categories; the category also picks the colour.
struct GridCell {
  std::size_t x_index = 0;
  std::size_t y_index = 0;
  std::size_t category = 0;
};

// Points per side: the root of the runs the grid may take, from 5 to 11;
// nothing below 5.
std::optional<std::size_t> grid_side(std::uint64_t runs) {
  // With 300 runs, three fifths is 180, capped at 121, for a side of 11; with 100 it is 60, for a
  // side of 7; with 30 the floor of 25 applies, for a side of 5. The square of the side never
  // exceeds the runs.
  const std::uint64_t m = std::max(std::min(runs, kLeastGridRuns), runs * 3 / 5);
  const auto side = static_cast<std::size_t>(std::floor(std::sqrt(static_cast<double>(std::min(m, kMostGridRuns)))));
  if (side < kSmallestGrid) return std::nullopt;
  return side;
}

// The axis over the first to the last value with a margin of 6 percent;
// nothing when its width is past the largest double, where no cell or ring
// could be placed.
std::optional<AxisScale> grid_scale(const std::vector<double>& values, double from, double to) {
  // The first and last values are taken as the extremes, so the values must be in ascending order
  // and not empty.
  double lo = values.front();
  double hi = values.back();
  widen_degenerate(lo, hi);
  add_margin(lo, hi, 0.06);
  const AxisScale scale{lo, hi, from, to, false};
  // Two finite ends can still lie so far apart that their difference overflows to infinity.
  if (!std::isfinite(scale.hi - scale.lo)) return std::nullopt;
  return scale;
}

// The stretch of values that cell i covers: halfway to its neighbours, as
// far out as inside at the ends.
std::pair<double, double> cell_bounds(const std::vector<double>& values, std::size_t i) {
  // For the values 0, 1 and 3 the cells cover -0.5 to 0.5, 0.5 to 2 and 2 to 4, so neighbours meet
  // without gap or overlap even when the spacing is uneven.
  const std::size_t n = values.size();
  // A lone value has no neighbour to measure from; its stretch has no width, and draw_cells skips
  // it.
  if (n == 1) return {values[0], values[0]};
  const double lower = i == 0 ? values[0] - (values[1] - values[0]) / 2 : (values[i - 1] + values[i]) / 2;
  const double upper = i + 1 == n ? values[i] + (values[i] - values[i - 1]) / 2 : (values[i] + values[i + 1]) / 2;
  return {lower, upper};
}

void draw_cells(std::string& body, const std::vector<GridCell>& cells, const std::vector<double>& xs,
                const std::vector<double>& ys, const AxisScale& x, const AxisScale& y) {
  for (const GridCell& cell : cells) {
    const auto [left, right] = cell_bounds(xs, cell.x_index);
    const auto [bottom, top] = cell_bounds(ys, cell.y_index);
    // The outer cells can reach past the margin of the axis, so they are cut to the plot area.
    const double x0 = std::max(x.position(left), kPlotLeft);
    const double x1 = std::min(x.position(right), kPlotRight);
    // The y scale runs from the plot's bottom to its top, so the larger value has the smaller
    // pixel coordinate and gives the upper edge.
    const double y0 = std::max(y.position(top), kPlotTop);
    const double y1 = std::min(y.position(bottom), kPlotBottom);
    // Written as a negation so that a NaN position is skipped too.
    if (!(x1 > x0 && y1 > y0)) continue;
    append_filled(body, "<rect class=\"{}\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/>",
                  {bar_class(cell.category), svg_fixed(x0, 1), svg_fixed(y0, 1), svg_fixed(x1 - x0, 1),
                   svg_fixed(y1 - y0, 1)});
  }
}

}  // namespace

std::vector<double> pick_evenly(std::span<const double> values, std::size_t n) {
  // With n of 1 the division below would be by zero.
  if (n < 2) panic("pick_evenly needs room for the first and the last value");
  if (values.size() <= n) return {values.begin(), values.end()};
  std::vector<double> picked;
  // Ten values and n of 5 give the indices 0, 2, 4, 6 and 9: integer division rounds down, while
  // the last lands exactly on the end.
  for (std::size_t i = 0; i < n; ++i) picked.push_back(values[i * (values.size() - 1) / (n - 1)]);
  return picked;
}

std::optional<FigureSpec> grid_sweep_figure(EvalBudget& budget, const PlanContext& context, const SweepPlan& plan_x,
                                            const SweepPlan& plan_y) {
  const std::optional<std::size_t> n = grid_side(run_allowance(budget));
  if (!n || !plan_x.text_output) return std::nullopt;
  // The pick holds the axis to n values however many samples come back, so the grid stays within
  // the runs it was sized for. The side is at least 5, as pick_evenly requires.
  const std::vector<double> xs = pick_evenly(sweep_samples(plan_x, *n - 1), *n);
  const std::vector<double> ys = pick_evenly(sweep_samples(plan_y, *n - 1), *n);
  if (xs.empty() || ys.empty()) return std::nullopt;
  const std::optional<AxisScale> x = grid_scale(xs, kPlotLeft, kPlotRight);
  const std::optional<AxisScale> y = grid_scale(ys, kPlotBottom, kPlotTop);
  if (!x || !y) return std::nullopt;

  // Row by row from the first y; a failed solve leaves its cell blank.
  std::vector<std::string> categories;
  std::vector<GridCell> cells;
  for (std::size_t j = 0; j < ys.size(); ++j) {
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const std::vector<NamedInput> inputs =
          inputs_with_number(inputs_with_number(context.request_inputs, plan_x, xs[i]), plan_y, ys[j]);
      const std::optional<SolveResult> answer = eval_with_budget(budget, inputs);
      if (!answer) continue;
      const std::vector<OutputEntry> outputs = answer_outputs(*budget.model, budget.key, *answer);
      const std::optional<std::string> label = output_short_text(outputs, plan_x.text_output);
      // An answer without a text for this output leaves its cell blank, like a failed solve.
      if (!label) continue;
      // Categories are numbered in the order they first turn up, which also sets their colours and
      // the order of the legend.
      auto category = std::ranges::find(categories, *label);
      if (category == categories.end()) {
        if (categories.size() == kMostCategories) return std::nullopt;  // too many colours to tell apart
        categories.push_back(*label);
        category = categories.end() - 1;
      }
      cells.push_back(GridCell{i, j, static_cast<std::size_t>(category - categories.begin())});
    }
  }
  // A map in a single colour would show no boundary, and one with few cells little of its shape.
  if (categories.size() < kFewestCategories || cells.size() < kFewestCells) return std::nullopt;

  std::string body;
  draw_cells(body, cells, xs, ys, *x, *y);
  const double legend_from =
      draw_axes(body, *x, *y, sweep_axis_label(plan_x), sweep_axis_label(plan_y), context.headline);
  // The ring is placed by the user's exact values, which need not be the centre of a cell.
  const std::string px = svg_fixed(x->position(plan_x.value), 1);
  const std::string py = svg_fixed(y->position(plan_y.value), 1);
  append_filled(body,
                "<circle class=\"nuvop-k\" cx=\"{}\" cy=\"{}\" r=\"8\"/>"
                "<circle class=\"nuvop-m\" cx=\"{}\" cy=\"{}\" r=\"4\"/>",
                {px, py, px, py});
  std::vector<LegendEntry> legend;
  for (std::size_t k = 0; k < categories.size(); ++k) legend.push_back(LegendEntry{categories[k], bar_class(k)});
  draw_legend(body, legend, legend_from);

  const std::string label = capitalize_first(output_label(context.outputs, *plan_x.text_output));
  const std::string a = swept_value_name(plan_x);
  const std::string b = swept_value_name(plan_y);
  std::string title = label + " over " + a + " and " + b;
  std::string caption = label + " for " + count_text(cells.size()) + " combinations (" + count_text(xs.size()) +
                        " x " + count_text(ys.size()) + ") of " + a + " and " + b +
                        " around your inputs (the other inputs as entered); the ring marks your inputs, which give " +
                        output_short_text(context.outputs, plan_x.text_output).value_or("") +
                        ". Blank cells admit no answer.";
  return FigureSpec{std::move(title), std::move(body), std::move(caption)};
}

}  // namespace nuvo
