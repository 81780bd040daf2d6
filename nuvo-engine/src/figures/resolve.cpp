/*
 * Builds changed copies of a request's inputs, reads single numbers out of answers, and estimates
 * how many more solves fit in the budget. A sweep value becomes text in varied_text, then replaces
 * the named input, and the copy is solved under the budget. The request's own inputs are never
 * modified.
 */
#include "figures/resolve.h"

#include <algorithm>
#include <cmath>

#include "figures/labels.h"
#include "num/float_text.h"

namespace nuvo {
namespace {

std::string list_text(std::span<const double> values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    text += float_repr(values[i]);
  }
  return text;
}

std::string matrix_text(std::span<const double> cells, std::size_t columns) {
  // A width of at least 1 keeps the remainder below from dividing by zero. With 2 columns, cells a
  // b c d give "a b; c d".
  const std::size_t width = std::max<std::size_t>(columns, 1);
  std::string text;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) text += i % width == 0 ? "; " : " ";
    text += float_repr(cells[i]);
  }
  return text;
}

// The text the varied input carries at x.
std::string varied_text(const SweepPlan& plan, double x) {
  // The first form that applies wins: text around a number, then one entry of a list or matrix,
  // then a whole number, then a plain number with its unit.
  if (plan.text_template) {
    const TextTemplate& t = *plan.text_template;
    return t.text.substr(0, t.start) + whole_number_text(std::round(x)) + t.text.substr(t.end);
  }
  if (plan.element) {
    std::vector<double> values = plan.base_values;
    // Works on a copy, so the other entries keep the user's values; at() throws when the index
    // lies outside the list.
    values.at(plan.index) = x;
    return plan.matrix ? matrix_text(values, plan.columns) : list_text(values);
  }
  if (plan.integer) return whole_number_text(std::round(x));
  if (plan.written_unit.empty()) return float_repr(x);
  return float_repr(x) + " " + plan.written_unit;
}

}  // namespace

// Takes the smallest of three estimates. With 30 runs left under the cap, 10000 steps left and 10
// budgeted runs that used 5000 steps, the mean cost is 500 and the steps admit only 20 more.
std::uint64_t run_allowance(const EvalBudget& budget) {
  const std::uint64_t cap = run_cap(budget);
  std::uint64_t runs_left = cap > budget.runs ? cap - budget.runs : 0;
  if (budget.cost_known) {
    const std::uint64_t mean_cost =
        budget.budgeted_runs > 0 ? std::max<std::uint64_t>(budget.steps_budgeted / budget.budgeted_runs, 1)
                                 : std::max<std::uint64_t>(budget.cost, 1);
    const std::uint64_t allowance = step_allowance(budget);
    const std::uint64_t steps_left = allowance > budget.steps_used ? allowance - budget.steps_used : 0;
    runs_left = std::min(runs_left, steps_left / mean_cost);
  }
  const std::uint64_t elapsed = elapsed_microseconds(budget);
  // Must come before the unsigned subtraction below, which would wrap to a huge number if elapsed
  // exceeded the planning time.
  if (!time_admits_solve(budget, elapsed)) return 0;
  // Without a finished run there is no mean time, and the division below would be by zero.
  if (budget.runs == 0) return runs_left;
  const std::uint64_t mean_time = std::max<std::uint64_t>(elapsed / budget.runs, 1);
  return std::min(runs_left, (kPlanningMicroseconds - elapsed) / mean_time);
}

std::vector<NamedInput> inputs_with_number(std::span<const NamedInput> inputs, const SweepPlan& plan, double x) {
  return inputs_with_text(inputs, plan.name, varied_text(plan, x));
}

std::vector<NamedInput> inputs_with_text(std::span<const NamedInput> inputs, std::string_view name,
                                         std::string text) {
  // Every input of that name changes, duplicates included, which is why the text is copied and not
  // moved; an unknown name leaves the copy equal to the original.
  std::vector<NamedInput> changed(inputs.begin(), inputs.end());
  for (NamedInput& input : changed)
    if (input.name == name) input.value = InputValue::text(text);
  return changed;
}

std::optional<double> series_value(std::span<const OutputEntry> outputs, const SeriesSelector& series) {
  const auto output = std::ranges::find(outputs, series.name, &OutputEntry::name);
  if (output == outputs.end()) return std::nullopt;
  if (!series.index) return json_finite_number(output->value);
  const Json* entry = output->value.item(*series.index);
  return entry != nullptr ? json_finite_number(*entry) : std::nullopt;
}

std::optional<double> solved_series_value(EvalBudget& budget, std::span<const NamedInput> inputs,
                                          const SeriesSelector& series) {
  const std::optional<SolveResult> answer = eval_with_budget(budget, inputs);
  if (!answer) return std::nullopt;
  return series_value(answer_outputs(*budget.model, budget.key, *answer), series);
}

bool values_vary(std::span<const double> values) {
  if (values.size() < 2) return false;
  const auto [lo, hi] = std::ranges::minmax(values);
  // Relative to size: 1000 and 1000.0000000001 differ by 1e-10, under the threshold of 1e-9, and
  // count as equal. All zeros compare 0 > 0 and do not vary.
  return hi - lo > 1e-12 * std::max(std::fabs(lo), std::fabs(hi));
}

}  // namespace nuvo
