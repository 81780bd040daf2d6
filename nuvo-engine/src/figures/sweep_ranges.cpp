/*
 * Works out what figures of one varied input share: the range to vary it over, its wording, and
 * the order in which to solve positions. A range starts as a spread around the user's value,
 * chosen by the first plan setting that applies, and is then cut to the input's bounds. The
 * wording functions read the plan or search the outputs by name.
 */
#include "figures/sweep_ranges.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "figures/labels.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr std::size_t kAxisLabelLength = 52;

// The range before the input's bounds.
std::pair<double, double> unclamped_range(const SweepPlan& plan) {
  const double v = plan.value;
  if (plan.step) return {v - 8 * *plan.step, v + 8 * *plan.step};
  if (plan.log && v > 0) return {v / 10, v * 10};
  if (plan.symmetric) {
    const double d = v == 0 ? 3 : 2 * std::fabs(v);
    return {v - d, v + d};
  }
  if (plan.integer && v >= 10) return {v - 20, v + 20};
  if (plan.integer) {
    // Value 3 gives d = max(ceil(2.25), 4) = 4 and so 0 to 7: the range around a nonnegative value
    // does not dip below zero.
    const double d = std::max(std::ceil(0.75 * std::fabs(v)), 4.0);
    return {v < 0 ? v - d : std::max(v - d, 0.0), v + d};
  }
  // A negative value swaps the two ends, hence fmin and fmax: -4 gives -7 to -1.
  if (v != 0 || std::isnan(v)) return {std::fmin(0.25 * v, 1.75 * v), std::fmax(0.25 * v, 1.75 * v)};
  return {-1, 1};
}

// A long label of a list's entry or a matrix's cell within the length,
// its index kept: the meaning before the index loses its closing
// parenthetical, then its end.
std::string label_keeping_index(const std::string& label) {
  const std::size_t at = trailing_index_start(label);
  if (at == std::string::npos || count_chars(label) <= kAxisLabelLength) return label;
  const std::string index = label.substr(at);
  // At least 8 characters stay for the meaning, however long the index is.
  const std::size_t room = kAxisLabelLength - std::min(count_chars(index), kAxisLabelLength - 8);
  return truncate_text(strip_trailing_parenthetical(std::string_view(label).substr(0, at)), room) + index;
}

}  // namespace

std::pair<double, double> sweep_range(const SweepPlan& plan) {
  auto [lo, hi] = unclamped_range(plan);
  if (plan.min && !std::isnan(*plan.min)) lo = std::max(lo, *plan.min);
  if (plan.max && !std::isnan(*plan.max)) hi = std::min(hi, *plan.max);
  // Bounds that miss the raw range make its ends cross: value 2 without flags gives 0.5 to 3.5,
  // and a min of 10 turns that into 10 to 11.
  if (lo >= hi) hi = lo + (plan.integer ? 4 : 1);
  return {lo, hi};
}

std::string swept_value_name(const SweepPlan& plan) {
  if (plan.text_template) return "the number in " + plan.name;
  if (!plan.element) return plan.name;
  auto count = [](std::size_t n) { return integer_text(static_cast<std::int64_t>(n)); };
  if (plan.matrix) {
    // Cells are counted row by row from 0, so index 5 with 3 columns reads [2,3]. The floor of 1
    // keeps the division defined.
    const std::size_t columns = std::max<std::size_t>(plan.columns, 1);
    return plan.name + "[" + count(plan.index / columns + 1) + "," + count(plan.index % columns + 1) + "]";
  }
  return plan.name + "[" + count(plan.index + 1) + "]";
}

std::string sweep_axis_label(const SweepPlan& plan) {
  std::string label = capitalize_first(plan.label);
  if (plan.element) label = label_keeping_index(label);
  label = truncate_text(label, kAxisLabelLength);
  if (!plan.unit.empty() && plan.unit != "1") label += " (" + plan.unit + ")";
  return label;
}

std::string output_label(std::span<const OutputEntry> outputs, std::string_view name) {
  const auto output = std::ranges::find(outputs, name, &OutputEntry::name);
  if (output != outputs.end() && !output->meaning.empty()) return output->meaning;
  return std::string(name);
}

std::optional<std::string> output_short_text(std::span<const OutputEntry> outputs,
                                             const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  const auto output = std::ranges::find(outputs, *name, &OutputEntry::name);
  if (output == outputs.end()) return std::nullopt;
  return json_short_text(output->value);
}

std::vector<std::size_t> sampling_order(std::size_t n) {
  std::vector<std::size_t> order;
  if (n == 0) return order;
  order.push_back(0);
  if (n == 1) return order;
  order.push_back(n - 1);
  // First in, first out: the wide intervals are halved before the narrow ones. n = 5 gives 0, 4,
  // 2, 1, 3.
  std::deque<std::pair<std::size_t, std::size_t>> intervals{{0, n - 1}};
  while (!intervals.empty()) {
    const auto [a, b] = intervals.front();
    intervals.pop_front();
    const std::size_t m = (a + b) / 2;
    // Adjacent ends have no index between them, which ends the halving.
    if (m == a || m == b) continue;
    order.push_back(m);
    intervals.emplace_back(a, m);
    intervals.emplace_back(m, b);
  }
  return order;
}

}  // namespace nuvo
