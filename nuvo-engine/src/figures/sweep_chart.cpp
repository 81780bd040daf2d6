/*
 * Draws how an answer changes while one input varies. SweepRun solves the model at chosen values
 * within the budget and keeps the samples in order of x; sweep_chart then checks that enough of
 * them hold an answer and that something moves, cuts the window, builds curves, bands and marker,
 * and writes title and caption. The user's own value is taken from the answer already in the
 * context and costs no solve. Samples without an answer are kept, since they break the curves and
 * are counted in the caption.
 */
#include "figures/sweep_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "figures/axes.h"
#include "figures/labels.h"
#include "figures/lines.h"
#include "figures/resolve.h"
#include "figures/sweep_ranges.h"
#include "figures/sweep_samples.h"
#include "num/shown_numbers.h"
#include "text.h"

namespace nuvo {
namespace {

// The farthest distance from the user's value, in steps of 1 to either side.
constexpr std::size_t kNeighbourSteps = 400;
// The search ends once more than this many samples hold an answer, so at 16.
constexpr std::size_t kNeighbourValued = 15;
// Sets a floor for the attempts: a request for 10 samples still allows 4 * 24 = 96 solves.
constexpr std::size_t kLeastNeighbourAttempts = 24;
// Serves twice: with fewer runs left no refinement starts, and a refinement divides its stretch
// into at least this many parts.
constexpr std::uint64_t kRefinementRuns = 8;
constexpr std::size_t kMostRefinements = 25;
constexpr std::size_t kShortYTitle = 35;

// One solved value of the varied input; an empty sample stands for a value
// where the inputs admit no answer.
struct SweepSample {
  std::vector<std::optional<double>> values;  // one per followed series
  double x = 0;
  std::optional<std::string> shade;

  // A category text alone counts as an answer, so a sweep that follows no numbers can still be
  // drawn as bands.
  bool valued() const { return shade || std::ranges::any_of(values, [](const auto& v) { return v.has_value(); }); }
};

std::string integer_count(std::size_t n) { return integer_text(static_cast<std::int64_t>(n)); }

// The unit after a number: " kg", or nothing for none or "1".
std::string unit_part(const std::string& unit) { return unit.empty() || unit == "1" ? "" : " " + unit; }

// The solves of one chart and what they gave.
class SweepRun {
 public:
  // The budget, context and plan are held by reference and must outlive the run. The tolerance is
  // relative, 5e-11 at a value of 50; the floor of 1e-300 keeps it above zero when the value is 0.
  SweepRun(EvalBudget& budget, const PlanContext& context, const SweepPlan& plan)
      : budget_(budget),
        context_(context),
        plan_(plan),
        tolerance_(std::max(std::fabs(plan.value), 1e-300) * 1e-12) {}

  // Walks outwards from the user's value v: v - 1, v + 1, v - 2, v + 2 and so on, so a search that
  // stops early has covered the nearest values.
  void neighbour_search(std::size_t n) {
    samples_.push_back(own_sample());
    const std::size_t most_attempts = 4 * std::max(n, kLeastNeighbourAttempts);
    std::size_t attempts = 0;
    for (std::size_t k = 1; k <= kNeighbourSteps; ++k) {
      for (const double x : {plan_.value - static_cast<double>(k), plan_.value + static_cast<double>(k)}) {
        // Tested before each solve, not once per distance, so the budget is respected between the
        // two sides. This exit sorts too, because later steps rely on the order of x.
        if (attempts >= most_attempts || valued_count() > kNeighbourValued || !budget_open(budget_)) {
          sort_samples();
          return;
        }
        // Skips one side only and counts no attempt, so the search goes on along the other side
        // after a limit is reached.
        if ((plan_.min && x < *plan_.min) || (plan_.max && x > *plan_.max)) continue;
        solve_at(x);
        ++attempts;
      }
    }
    sort_samples();
  }

  // Solves in the order sampling_order gives, which need not run from left to right; hence the
  // sort at the end. It can be called again with further positions, and the samples add up.
  void pass(const std::vector<double>& positions) {
    for (const std::size_t index : sampling_order(positions.size())) {
      const double x = positions[index];
      // An x from an earlier pass is not paid for twice, whether it gave a sample or ran into a
      // limit.
      if (std::ranges::find(samples_, x, &SweepSample::x) != samples_.end() ||
          std::ranges::find(too_slow_, x) != too_slow_.end())
        continue;
      // A position computed from a range may miss the user's value by a rounding error; within the
      // tolerance it is taken as that value, and the sample gets the exact one. The check below
      // keeps it from being added twice.
      if (std::fabs(x - plan_.value) <= tolerance_) {
        // The user's own value is never solved again.
        if (std::ranges::find(samples_, plan_.value, &SweepSample::x) == samples_.end())
          samples_.push_back(own_sample());
        continue;
      }
      // Goes on instead of leaving the loop: the user's own value may still come later in the
      // order, and it needs no budget.
      if (!budget_open(budget_)) continue;
      solve_at(x);
    }
    sort_samples();
  }

  // Positions between the neighbours of the valued stretch, when the answer
  // exists in only a small part of the range.
  std::optional<std::vector<double>> refinement() const {
    if (plan_.integer || plan_.step || plan_.explicit_samples) return std::nullopt;
    const std::size_t valued = valued_count();
    // Refines only when fewer than half of the samples hold an answer: 5 of 20 qualify, 10 of 20
    // do not.
    if (valued == 0 || samples_.size() <= 2 * valued) return std::nullopt;
    const std::uint64_t runs = run_allowance(budget_);
    if (runs < kRefinementRuns) return std::nullopt;
    // Finding the stretch from both ends needs samples_ sorted by x, as pass leaves it.
    const auto first = std::ranges::find_if(samples_, &SweepSample::valued);
    const auto last = std::ranges::find_if(samples_.rbegin(), samples_.rend(), &SweepSample::valued);
    const auto first_index = static_cast<std::size_t>(first - samples_.begin());
    // Turns a distance from the end into an index: with 20 samples and 12 empty ones at the end,
    // 20 - 1 - 12 = 7.
    const std::size_t last_index = samples_.size() - 1 - static_cast<std::size_t>(last - samples_.rbegin());
    // Reaches one sample beyond the valued stretch on each side where there is one, because the
    // edge of the answers lies somewhere in that gap.
    const double xa = samples_[first_index == 0 ? 0 : first_index - 1].x;
    const double xb = samples_[std::min(last_index + 1, samples_.size() - 1)].x;
    // Half the runs left, held between 8 and 25: 8 runs give 8 parts, 30 give 15, 60 give 25.
    const std::size_t n = std::min<std::size_t>(std::max<std::uint64_t>(kRefinementRuns, runs / 2), kMostRefinements);
    std::vector<double> positions;
    // The two ends are samples already, so n parts need only n - 1 solves: from 2 to 4 in 8 parts
    // gives 2.25 up to 3.75.
    for (std::size_t i = 1; i < n; ++i)
      positions.push_back(xa + static_cast<double>(i) * (xb - xa) / static_cast<double>(n));
    return positions;
  }

  std::size_t valued_count() const { return static_cast<std::size_t>(std::ranges::count_if(samples_, &SweepSample::valued)); }
  std::vector<SweepSample>& samples() { return samples_; }
  const std::vector<double>& too_slow() const { return too_slow_; }

 private:
  SweepSample sample_of(double x, std::span<const OutputEntry> outputs) const {
    SweepSample sample;
    sample.x = x;
    // Keeps one entry per followed series in the plan's order, absent ones included, since the
    // curves are later read by that index.
    for (const SeriesSelector& series : plan_.followed_series) sample.values.push_back(series_value(outputs, series));
    sample.shade = output_short_text(outputs, plan_.text_output);
    return sample;
  }

  SweepSample own_sample() const { return sample_of(plan_.value, context_.outputs); }

  // A solve ends in one of three ways: an answer becomes a sample, a limit hit puts x on the
  // too-slow list, and a failure for another reason becomes an empty sample. The caption reports
  // the last two separately.
  void solve_at(double x) {
    const std::vector<NamedInput> inputs = inputs_with_number(context_.request_inputs, plan_, x);
    const std::optional<SolveResult> answer = eval_with_budget(budget_, inputs);
    if (answer) {
      samples_.push_back(sample_of(x, answer_outputs(*budget_.model, budget_.key, *answer)));
    } else if (budget_.hit_limit) {
      too_slow_.push_back(x);
    } else {
      SweepSample empty;
      empty.x = x;
      // The absent entries must exist, because the curve loop indexes every sample by series.
      empty.values.resize(plan_.followed_series.size());
      samples_.push_back(std::move(empty));
    }
  }

  void sort_samples() { std::ranges::stable_sort(samples_, {}, &SweepSample::x); }

  EvalBudget& budget_;
  const PlanContext& context_;
  const SweepPlan& plan_;
  double tolerance_;
  std::vector<SweepSample> samples_;
  std::vector<double> too_slow_;
};

// Judges the numbers of all series as one pool; absent ones are skipped, and a pool of fewer than
// two numbers is flat.
bool is_flat(const std::vector<SweepSample>& samples) {
  std::vector<double> present;
  for (const SweepSample& sample : samples)
    for (const std::optional<double>& v : sample.values)
      if (v) present.push_back(*v);
  return !values_vary(present);
}

// Lists each category once, in the order it first appears along x; the caption prints the list in
// that order.
std::vector<std::string> distinct_shades(const std::vector<SweepSample>& samples) {
  std::vector<std::string> shades;
  for (const SweepSample& sample : samples)
    if (sample.valued() && sample.shade && std::ranges::find(shades, *sample.shade) == shades.end())
      shades.push_back(*sample.shade);
  return shades;
}

std::string output_unit(const PlanContext& context, const std::string& name) {
  const auto output = std::ranges::find(context.outputs, name, &OutputEntry::name);
  if (output == context.outputs.end() || output->unit.empty() || output->unit == "1") return {};
  return output->unit;
}

// Here curves is the number of curves drawn, which can be smaller than the number of series
// followed. A single one is titled by its label, in a shorter form from 35 characters on; several
// share the word "Value".
std::string y_title(const PlanContext& context, const SweepPlan& plan, std::size_t curves) {
  if (curves == 0) return {};
  const SeriesSelector& first = plan.followed_series.front();
  if (plan.followed_series.size() == 1 || curves == 1) {
    std::string title = series_axis_label(context.outputs, first);
    if (count_chars(title) < kShortYTitle) return title;
    const std::string unit = output_unit(context, first.name);
    return series_label(first) + (unit.empty() ? "" : " (" + unit + ")");
  }
  const std::string unit = first.index ? std::string() : output_unit(context, first.name);
  return unit.empty() ? "Value" : "Value (" + unit + ")";
}

}  // namespace

std::optional<FigureSpec> sweep_chart(EvalBudget& budget, const PlanContext& context, const SweepPlan& plan,
                                      std::size_t n) {
  if (plan.followed_series.empty() && !plan.text_output) return std::nullopt;
  SweepRun run(budget, context, plan);
  if (plan.neighbour_search) {
    run.neighbour_search(n);
  } else {
    run.pass(sweep_samples(plan, std::max<std::size_t>(n, 3)));
    // The first pass must be finished and sorted before this, as the refinement is derived from
    // its samples.
    if (const std::optional<std::vector<double>> positions = run.refinement()) run.pass(*positions);
  }

  // Enough answers, and something that moves.
  const std::size_t valued = run.valued_count();
  // Two answers are enough for whole or stepped values; a continuous curve needs three.
  if (valued < (plan.integer || plan.step ? 2u : 3u)) return std::nullopt;
  std::vector<SweepSample>& samples = run.samples();
  const bool flat = is_flat(samples);
  const std::vector<std::string> shades = distinct_shades(samples);
  const bool shading = shades.size() >= 2 && shades.size() <= 4;
  // Constant numbers are still worth a chart when two to four categories can be shaded; the curves
  // are then left out.
  if (flat && !shading) return std::nullopt;

  // The window: the valued samples and the user's value.
  double valued_lo = 0;
  double valued_hi = 0;
  bool any = false;
  for (const SweepSample& sample : samples) {
    if (!sample.valued()) continue;
    valued_lo = any ? std::min(valued_lo, sample.x) : sample.x;
    valued_hi = any ? std::max(valued_hi, sample.x) : sample.x;
    any = true;
  }
  const double v = plan.value;
  // The window stretches to include the user's value: answers from 3 to 8 and a value of 10 give 3
  // to 10. A NaN value leaves it at the answers.
  const double lo = std::isnan(v) ? valued_lo : std::min(v, valued_lo);
  const double hi = std::isnan(v) ? valued_hi : std::max(v, valued_hi);
  // Only samples without an answer can fall outside the window, so the count in valued stays
  // right.
  std::erase_if(samples, [&](const SweepSample& s) { return s.x < lo || s.x > hi; });

  LineChart chart;
  if (!flat) {
    for (std::size_t j = 0; j < plan.followed_series.size(); ++j) {
      ChartSeries curve{series_label(plan.followed_series[j]), {}};
      std::size_t present = 0;
      for (const SweepSample& sample : samples) {
        if (sample.values[j]) {
          curve.points.push_back(ChartPoint{sample.x, *sample.values[j]});
          ++present;
        } else {
          curve.points.push_back(std::nullopt);
        }
      }
      // One point makes no line, so a series with fewer than two values is dropped, and the y
      // title counts only the curves that remain.
      if (present >= 2) chart.series.push_back(std::move(curve));
    }
  }
  if (shading)
    for (const SweepSample& sample : samples) chart.shading.push_back(ShadeSample{sample.x, sample.shade});

  const std::string name = swept_value_name(plan);
  std::optional<double> y0;
  if (!plan.followed_series.empty()) y0 = series_value(context.outputs, plan.followed_series.front());
  const std::string first_name = plan.followed_series.empty() ? "" : series_label(plan.followed_series.front());
  // The marker sits on a curve, so it needs both drawn curves and a number in the user's own
  // answer.
  const bool marked = !flat && y0.has_value();
  if (marked) chart.marker = ChartPoint{v, *y0};
  // The scale functions below are given the chart itself, so the series, marker and window are
  // filled in before the digits are worked out.
  chart.x_lo = lo;
  chart.x_hi = hi;
  chart.discrete = plan.integer || plan.step.has_value();
  chart.whole_number_x = plan.integer;
  chart.log_x = plan.log;
  // The texts name values as precisely as the axes that show them read, and
  // the user's entry of a list as told from the entries beside it.
  // A value the user typed is quoted as typed; the answer at it reads in its
  // place beside that value and the answer's other numbers.
  const int x_digits =
      std::max(axis_digits(line_chart_x_scale(chart)), digits_apart(v, plan.base_values, kFigureDigits));
  const std::optional<AxisScale> y_scale = line_chart_y_scale(chart);
  std::vector<double> beside = context.numbers;
  beside.push_back(v);
  const int y_axis_digits = y_scale ? axis_digits(*y_scale) : kFigureDigits;
  const int y_digits = y0 ? std::max(digits_beside(*y0, beside, y_axis_digits),
                                      listed_entry_digits(context.outputs, *y0, beside))
                          : y_axis_digits;
  // The typed form wins over a formatted number, so the text matches what the user entered.
  const std::string x_text = plan.written.empty() ? number_text(v, x_digits) : plan.written;
  const std::string y_text = y0 ? number_text(*y0, y_digits) : std::string();
  if (marked) {
    chart.marker_text = first_name + " = " + y_text;
    chart.marker_where = "at " + name + " = " + x_text;
  } else {
    chart.marker_text = "your " + name + " = " + x_text;
  }
  chart.x_title = sweep_axis_label(plan);
  chart.y_title = y_title(context, plan, chart.series.size());
  // The list beside is moved away here, after its last use in choosing the y digits.
  PreciseOutputs shown{{}, y_digits, std::move(beside)};
  for (const SeriesSelector& series : plan.followed_series) shown.names.push_back(series.name);
  chart.note = plan_headline(context.outputs, context.primary, context.series, shown);

  std::string subject;
  if (!plan.followed_series.empty() && !flat) {
    subject = series_axis_label(context.outputs, plan.followed_series.front());
  } else if (plan.text_output) {
    subject = output_label(context.outputs, *plan.text_output);
  }
  const std::string plain_subject = strip_trailing_parenthetical(subject);
  std::string title = capitalize_first(plain_subject) + " as " +
                      lowercase_leading_word(strip_trailing_parenthetical(plan.label)) + " varies";

  const std::string unit = unit_part(plan.unit);
  // These are the ends of the answers, not of the window, which may reach further to the user's
  // value.
  const std::vector<std::string> ends = listed_texts(std::array{valued_lo, valued_hi}, kFigureDigits);
  std::string caption = capitalize_first(plain_subject) + " as " + name + " runs from " + ends[0] + " to " + ends[1] +
                        unit + ", every other input as you entered it (" +
                        integer_count(valued) + " solutions).";
  // Counted after the cut, so both numbers in the sentence refer to the window: 9 answers among 12
  // samples read "3 of 12".
  const auto unanswered =
      static_cast<std::size_t>(std::ranges::count_if(samples, [](const SweepSample& s) { return !s.valued(); }));
  if (unanswered > 0)
    caption += " Values in this range where the inputs admit no answer (" + integer_count(unanswered) + " of " +
               integer_count(samples.size()) + ") are left out.";
  // Values that hit a limit never became samples, so they are counted from their own list and only
  // inside the window.
  const auto slow = static_cast<std::size_t>(
      std::ranges::count_if(run.too_slow(), [&](double x) { return lo <= x && x <= hi; }));
  if (slow > 0)
    caption += " " + integer_count(slow) + (slow == 1 ? " value" : " values") +
               " that would take too long to compute here " + (slow == 1 ? "is" : "are") + " left out.";
  if (marked)
    caption += " Marked: your " + name + " = " + x_text + unit + " gives " + first_name + " = " + y_text + ".";
  if (shading)
    caption += " Shaded by " + lowercase_leading_word(output_label(context.outputs, *plan.text_output)) + ": " +
               join_texts(shades, ", ") + ".";
  return FigureSpec{std::move(title), draw_line_chart(chart), std::move(caption)};
}

}  // namespace nuvo
