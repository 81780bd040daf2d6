/*
 * Ranks the candidate sweeps of a request by how strongly its answer reacts when the swept input
 * moves. rank_sweeps filters the plans, cuts their number to fit the budget and has PlanProber
 * solve the request at values around each input's present one, comparing the tracked numbers and
 * texts with the original answer. The first probe set that shows a change settles the plan's
 * pattern, step and followed series; a plan that shows none is dropped. With nine runs or fewer
 * nothing is probed and the first plan is returned alone. The probes share one budget, so earlier
 * plans leave fewer runs for later ones.
 */
#include "figures/probing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "figures/labels.h"
#include "figures/resolve.h"
#include "figures/sweep_ranges.h"

namespace nuvo {
namespace {

constexpr std::size_t kTrackedScalars = 12;
constexpr std::size_t kTrackedTexts = 4;
// Checked between sets, not inside one, so a set that has begun may pass this number. The
// neighbour set is exempt and stops by its count of answers instead.
constexpr std::size_t kProbesPerInput = 14;
constexpr std::size_t kNeighbourAnswers = 8;
constexpr int kNeighbourReach = 40;
constexpr std::uint64_t kLeastProbeRuns = 3;
constexpr std::uint64_t kProbingRuns = 9;
// Relative changes up to this size count as rounding noise.
constexpr double kNoChange = 1e-9;

// Decides which one of the plan's symmetric, log and neighbour_search flags is set; Plain leaves
// all three off.
enum class Pattern { Plain, Symmetric, Log, Neighbour };

// Values judged together as one test of the input. A step, where given, is passed on to the
// accepted plan.
struct ProbeSet {
  std::optional<double> step;
  std::vector<double> values;
  Pattern pattern = Pattern::Plain;
};

// A series and its value in the original answer. Without that value there is nothing to compare,
// and the probes skip the series.
struct TrackedSeries {
  SeriesSelector series;
  std::optional<double> first;
};

// A text output and its original text. Unlike with numbers, a text that appears or disappears
// under a probe counts as a change.
struct TrackedText {
  std::string name;
  std::optional<std::string> first;
};

// What a probe set showed: the largest relative change of each tracked
// series, and whether each tracked text changed.
struct SetResult {
  std::vector<double> changes;
  std::vector<bool> texts_changed;
  double score = 0;
};

struct SensitiveInput {
  double score = 0;
  SweepPlan plan;
};

// Looks at the first series only and takes it to speak for the whole list.
bool is_entry_series(const std::vector<SeriesSelector>& series) { return !series.empty() && series.front().index; }

// An answer made of entries is tracked by those entries alone. Otherwise the first twelve finite
// numbers among the outputs are tracked, so an input that moves only a side result is still
// noticed.
std::vector<TrackedSeries> tracked_series(const PlanContext& context) {
  std::vector<SeriesSelector> selectors;
  if (is_entry_series(context.series)) {
    selectors = context.series;
  } else {
    for (const OutputEntry& output : context.outputs) {
      if (selectors.size() == kTrackedScalars) break;
      if (json_finite_number(output.value)) selectors.push_back({output.name, std::nullopt});
    }
  }
  std::vector<TrackedSeries> tracked;
  for (SeriesSelector& selector : selectors) {
    const std::optional<double> first = series_value(context.outputs, selector);
    tracked.push_back({std::move(selector), first});
  }
  return tracked;
}

// The context's own text output goes in first, because accept takes the first changed text and so
// prefers it.
std::vector<TrackedText> tracked_texts(const PlanContext& context) {
  std::vector<std::string> names;
  if (context.text_output) names.push_back(*context.text_output);
  for (const OutputEntry& output : context.outputs) {
    if (names.size() >= kTrackedTexts) break;
    if (!json_short_text(output.value) || output.name.ends_with("_exact")) continue;
    if (std::ranges::find(names, output.name) == names.end()) names.push_back(output.name);
  }
  std::vector<TrackedText> tracked;
  for (std::string& name : names) {
    std::optional<std::string> first = output_short_text(context.outputs, name);
    tracked.push_back({std::move(name), std::move(first)});
  }
  return tracked;
}

// Whole fractions of the value, below it and not under the minimum (0 if none is set). A value of
// 16 gives 8, 4, 12, 2, 6, 1, 14; the last factor rounds to 1 again and is left out as a repeat.
std::vector<double> explicit_fractions(const SweepPlan& plan) {
  static constexpr std::array<double, 8> kFactors{0.5, 0.25, 0.75, 0.125, 0.375, 0.0625, 0.875, 0.03125};
  const double least = plan.min.value_or(0);
  std::vector<double> samples;
  for (const double factor : kFactors) {
    const double v = std::round(plan.value * factor);
    if (v >= least && v < plan.value && std::ranges::find(samples, v) == samples.end()) samples.push_back(v);
  }
  return samples;
}

// The one plan kept when too few runs are left to probe.
SweepPlan unprobed_plan(const PlanContext& context, SweepPlan plan, std::uint64_t allowance) {
  plan.followed_series = context.series;
  plan.text_output = context.text_output;
  const double x = plan.value;
  // With one or two runs left, a whole number of 16 or more gets lower sample values on a log
  // scale.
  if (!plan.element && plan.integer && !plan.text_template && x >= 16 && allowance <= 2) {
    plan.explicit_samples = explicit_fractions(plan);
    plan.log = true;
  } else if (!plan.integer && x != 0 && allowance <= 5) {
    plan.explicit_samples = std::vector<double>{0.7 * x, 1.3 * x};
  }
  return plan;
}

// The order matters, since probing stops at the first set that shows a change: plain moves come
// first, and the wider patterns get a turn only when those show nothing.
std::vector<ProbeSet> probe_sets(const SweepPlan& plan) {
  const double x = plan.value;
  std::vector<ProbeSet> sets;
  auto plain = [&](double a, double b) { sets.push_back({std::nullopt, {a, b}, Pattern::Plain}); };
  if (plan.integer) {
    // At least 1, so that a value of 0 still moves. For x = 10 the first pair is 6 and 14,
    // followed by 9 and 11, 8 and 12, and so on.
    const double h = std::max(1.0, std::round(0.4 * std::fabs(x)));
    plain(x - h, x + h);
    for (const double d : {1.0, 2.0, 3.0, 4.0, 6.0}) plain(x - d, x + d);
  } else if (x != 0) {
    plain(0.6 * x, 1.4 * x);
    plain(0.9 * x, 1.1 * x);
    plain(0.99 * x, 1.01 * x);
  } else {
    plain(-0.5, 0.5);
    plain(-0.05, 0.05);
  }
  if (!plan.integer) {
    // Holds for whole and half numbers up to 50 in size, such as 2.5, which are tried with steps
    // of a half and of one.
    if (std::fabs(x) <= 50 && 2 * x == std::trunc(2 * x) && !plan.text_template && !plan.element) {
      sets.push_back({0.5, {x - 0.5, x + 0.5}, Pattern::Plain});
      sets.push_back({1.0, {x - 1, x + 1}, Pattern::Plain});
    }
    // Twice the size reaches past zero to the other sign: x = 5 probes -5 and 15.
    const double d = x == 0 ? 3 : 2 * std::fabs(x);
    sets.push_back({std::nullopt, {x - d, x + d}, Pattern::Symmetric});
    // Log probes divide and multiply x, so they need a positive value.
    if (x > 0 && !plan.text_template && !plan.matrix)
      sets.push_back({std::nullopt, {x / 10, 10 * x, x / 3, 3 * x}, Pattern::Log});
  }
  if (plan.integer && std::fabs(x) >= 10 && !plan.text_template && !plan.element) {
    // Up to 80 values, nearest first and alternating sides, for whole numbers where the usual
    // probes showed no change.
    ProbeSet neighbours{std::nullopt, {}, Pattern::Neighbour};
    for (int k = 1; k <= kNeighbourReach; ++k) {
      neighbours.values.push_back(x - k);
      neighbours.values.push_back(x + k);
    }
    sets.push_back(std::move(neighbours));
  }
  return sets;
}

// Keeps references only, so the context, budget and tracked lists must outlive it.
class PlanProber {
 public:
  PlanProber(const PlanContext& context, EvalBudget& budget, const std::vector<TrackedSeries>& series,
             const std::vector<TrackedText>& texts)
      : context_(context), budget_(budget), series_(series), texts_(texts) {}

  // The plan with what its first telling probe set showed, or nothing.
  std::optional<SensitiveInput> probe(SweepPlan plan) {
    const auto [low, high] = sweep_range(plan);
    std::size_t attempts = 0;
    for (const ProbeSet& set : probe_sets(plan)) {
      const bool neighbours = set.pattern == Pattern::Neighbour;
      // Too few runs or too many attempts end the work on this plan, and it is dropped just like
      // one that showed no change.
      if (run_allowance(budget_) < kLeastProbeRuns || (!neighbours && attempts >= kProbesPerInput)) return std::nullopt;
      SetResult result = fresh_result();
      std::size_t answered = 0;
      for (const double p : set.values) {
        if (neighbours) {
          if (answered >= kNeighbourAnswers || run_allowance(budget_) < kLeastProbeRuns) break;
          // Neighbours are held to the plan's own limits; the other whole-number probes are held
          // to the sweep range. A probe equal to the present value is skipped there, as it would
          // spend a run to show nothing.
          if ((plan.min && p < *plan.min) || (plan.max && p > *plan.max)) continue;
        } else if (plan.integer && (p < low || p > high || p == plan.value)) {
          continue;
        }
        // Counts failed solves too, while answered counts only those that gave an answer.
        ++attempts;
        if (probe_at(plan, p, result)) ++answered;
      }
      score(result);
      if (result.score > kNoChange) return accept(std::move(plan), set, result);
    }
    return std::nullopt;
  }

 private:
  SetResult fresh_result() const {
    return SetResult{std::vector<double>(series_.size(), 0.0), std::vector<bool>(texts_.size(), false), 0};
  }

  bool probe_at(const SweepPlan& plan, double p, SetResult& result) {
    const std::vector<NamedInput> inputs = inputs_with_number(context_.request_inputs, plan, p);
    const std::optional<SolveResult> answer = eval_with_budget(budget_, inputs);
    if (!answer) return false;
    const std::vector<OutputEntry> outputs = answer_outputs(*budget_.model, budget_.key, *answer);
    for (std::size_t j = 0; j < series_.size(); ++j) {
      const std::optional<double> v = series_value(outputs, series_[j].series);
      const std::optional<double>& b = series_[j].first;
      if (!v || !b) continue;
      // The change relative to both sizes lies between 0 and 1: from 2 to 6 it is 4 / 8 = 0.5, and
      // a change of sign gives 1. The tiny term avoids 0 / 0 when both are zero; infinite values
      // can still give NaN, which is ignored.
      const double change = std::fabs(*v - *b) / (std::fabs(*v) + std::fabs(*b) + 1e-300);
      if (!std::isnan(change)) result.changes[j] = std::max(result.changes[j], change);
    }
    for (std::size_t t = 0; t < texts_.size(); ++t)
      if (output_short_text(outputs, texts_[t].name) != texts_[t].first) result.texts_changed[t] = true;
    return true;
  }

  void score(SetResult& result) const {
    // The maximum of an empty range is undefined, hence the test. A changed text adds 1, which
    // puts it level with or above any purely numeric change.
    result.score = result.changes.empty() ? 0 : std::ranges::max(result.changes);
    if (std::ranges::find(result.texts_changed, true) != result.texts_changed.end()) result.score += 1;
  }

  // Copies the finding into the plan. If no text changed, the plan keeps the context's text
  // output.
  SensitiveInput accept(SweepPlan plan, const ProbeSet& set, const SetResult& result) const {
    plan.symmetric = set.pattern == Pattern::Symmetric;
    plan.log = set.pattern == Pattern::Log;
    plan.neighbour_search = set.pattern == Pattern::Neighbour;
    plan.step = set.step;
    plan.followed_series = followed_series(result);
    plan.text_output = context_.text_output;
    for (std::size_t t = 0; t < texts_.size(); ++t)
      if (result.texts_changed[t]) {
        plan.text_output = texts_[t].name;
        break;
      }
    return SensitiveInput{result.score, std::move(plan)};
  }

  // Prefers the answer's own series if its first one moved, even when another output moved more.
  // Otherwise the output with the largest change is followed, the later one on a tie. The list is
  // empty when only texts changed.
  std::vector<SeriesSelector> followed_series(const SetResult& result) const {
    const std::vector<SeriesSelector>& answer = context_.series;
    if (is_entry_series(answer)) return answer;
    std::optional<std::size_t> most;
    for (std::size_t j = 0; j < series_.size(); ++j) {
      if (result.changes[j] <= kNoChange) continue;
      if (!answer.empty() && series_[j].series.name == answer.front().name) return answer;
      if (!most || result.changes[j] >= result.changes[*most]) most = j;
    }
    if (!most) return {};
    return {series_[*most].series};
  }

  const PlanContext& context_;
  EvalBudget& budget_;
  const std::vector<TrackedSeries>& series_;
  const std::vector<TrackedText>& texts_;
};

}  // namespace

std::vector<SweepPlan> rank_sweeps(const PlanContext& context, std::vector<SweepPlan> plans, EvalBudget& budget) {
  const std::vector<std::string> nodes = edge_node_names(context.inputs, context.request_inputs);
  std::erase_if(plans, [&](const SweepPlan& plan) { return !keep_sweep_plan(nodes, context.inputs, plan); });
  // Allows one plan for every ten runs, and at least one: 45 runs keep 4. The cut keeps the front
  // of the list, so the order in which plans arrive matters.
  const std::uint64_t probed = std::max<std::uint64_t>(1, run_allowance(budget) / 10);
  if (plans.size() > probed) plans.resize(probed);
  if (plans.empty()) return plans;

  const std::uint64_t allowance = run_allowance(budget);
  if (allowance <= kProbingRuns) return {unprobed_plan(context, std::move(plans.front()), allowance)};

  const std::vector<TrackedSeries> series = tracked_series(context);
  const std::vector<TrackedText> texts = tracked_texts(context);
  PlanProber prober(context, budget, series, texts);
  std::vector<SensitiveInput> sensitive;
  for (SweepPlan& plan : plans) {
    // Plans not reached before the runs give out are left out of the ranking.
    if (run_allowance(budget) < kLeastProbeRuns) break;
    if (std::optional<SensitiveInput> kept = prober.probe(std::move(plan))) sensitive.push_back(std::move(*kept));
  }
  // Stable, so plans with equal scores keep the order they came in.
  std::ranges::stable_sort(sensitive, std::greater<>{}, &SensitiveInput::score);
  std::vector<SweepPlan> ranked;
  for (SensitiveInput& input : sensitive) ranked.push_back(std::move(input.plan));
  return ranked;
}

}  // namespace nuvo
