#include "procedures/exponential_smoothing/simple.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "num/exact_sum.h"
#include "panic.h"
#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/checks.h"
#include "procedures/exponential_smoothing/pair_squares.h"
#include "procedures/exponential_smoothing/residual_squares.h"
#include "procedures/exponential_smoothing/rounding_bound.h"
#include "procedures/exponential_smoothing/run_values.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "procedures/memory_bound.h"
#include "procedures/recursion_ladder.h"
#include "procedures/series_frame.h"
#include "procedures/wide_real.h"
#include "py/arith.h"
#include "py/builtins.h"

namespace time_series {

using namespace nuvo;

namespace {

// The most values the candidates may smooth between them (the series' length
// times the candidates): each candidate runs over the series, some 17 ns a
// value over the answer and its self-check, so some 14 s.
constexpr double kMaxSmoothedValues = 8e8;

// Simple smoothing's step, level + alpha (x - level) in this order of
// operations, on any of its runs' numbers: the plain double (the recursion
// as specified), the pair's RestPair and the multiprecision float.
template <class Number>
struct LevelStep {
  Number gap, step, level;
};

template <class Number>
LevelStep<Number> level_step(const Number& level, const Number& x, double a) {
  Number gap = x.minus(level);
  Number step = gap.times(a);
  Number next = level.plus(step);
  return {std::move(gap), std::move(step), std::move(next)};
}

// The forecast and the sum of squares of one run, in the series' own unit,
// with their error bounds.
struct LevelRun {
  std::array<BoundedOutput, 2> outputs;
  Route route;
  bool sse_past_range = false;  // squares_past_range: no run brings it back
  LadderStop stopped = LadderStop::kPrecision;  // run_ladder's
};

// The plain recursion, level + alpha * (x_t - level) in this operand
// order and the squared errors added in order, beside its error bound; the
// residuals squared in the unit 2^squares_exponent (ResidualSquares).
template <class Values>
LevelRun plain_level_run(const Values& values, double a, double start, SeriesFrame frame, int squares_exponent) {
  double level = start;
  // The level stays among the start and the values, all within 2^400 of 0
  // in the unit they are squared in, so no square leaves the float range.
  ResidualSquares squares(squares_exponent);
  SquaresBound squares_bound;
  DecayingBound bound{1.0 - a};
  const bool finite = squares.run(values, [&](double xt) {
    const LevelStep<PlainDouble> s = level_step(PlainDouble{level}, PlainDouble{xt}, a);
    squares_bound.add(s.gap.value, bound.error);
    level = s.level.value;
    bound.step(kDoubleRounding * (std::fabs(s.step.value) + std::fabs(level)) + 2.0 * kSubnormalSpacing);
    return s.gap.value;
  });
  if (!finite) panic("simple smoothing: a square outside the finite domain");
  const double sse = squares.sum();
  const double sse_error =
      squares_bound.error(sse, values.size()) + sequential_sum_error(sse, values.size()) + squares.unit_rounding();
  return {{level_output(level, bound.error, frame), power_output(sse, sse_error, frame, 2, 0, kTrustedSumError)},
          Route::kPlain,
          squares_past_range(squares, squares_bound, values.size(), frame)};
}

// The same recursion in the multiprecision float at `bits`, its bound formed
// at kBoundBits and scaled by 2^bound_exponent (rounding_bound.h); the squares
// of the residuals' doubles summed compensated.
LevelRun wide_level_run(const SeriesInFrame& values, double a, double start, SeriesFrame frame, long bits) {
  const double rounding = wide_rounding(kBoundBits);
  const int exponent = bound_exponent(bits);
  WideReal level(start, bits);
  nuvo::CompensatedSum squares;
  SquaresBound squares_bound;
  DecayingBound bound{1.0 - a};
  for (const double xt : values) {
    LevelStep<WideReal> s = level_step(level, WideReal(xt, bits), a);
    const double e = s.gap.value();
    // A plain product: the bound takes its rounding, and no bits are kept here.
    squares.add(e * e);
    squares_bound.add(e, std::ldexp(bound.error, exponent));
    level = std::move(s.level);
    bound.step(2.0 * rounding * (std::fabs(xt) + std::fabs(e) + std::fabs(s.step.value()) + std::fabs(level.value())));
  }
  const double sse = squares.sum + squares.error;
  const double sse_error = squares_bound.error(sse, values.size()) +
                           kDoubleRounding * (std::fabs(sse) + static_cast<double>(values.size()) * squares.error_size);
  return {{level_output(level, bound.error, frame, exponent), power_output(sse, sse_error, frame, 2)}, Route::kWide};
}

// The recursion on compensated pairs (RestPair), as fast as the plain one.
LevelRun pair_level_run(const SeriesInFrame& values, double a, double start, SeriesFrame frame) {
  RestPair level{start};
  DecayingBound rest_bound{1.0 - a};  // on |exact level - (level + rest)|
  PairSquares squares;
  for (const double xt : values) {
    const LevelStep<RestPair> s = level_step(level, RestPair{xt}, a);
    // The exact residual lies within the level's bound of the gap, and the
    // gap's rest's own rounding with room.
    squares.add(s.gap, rest_bound.error + kDoubleRounding * std::fabs(s.gap.rest));
    // The rests' five roundings, each within 2^-53 of its result: the gap's
    // (its share times a) and a times it within 2^-53 of the step and a
    // times the rest kept, the step's and the sum's within 2^-52 of the
    // step and the rest kept, the level's within 2^-53 of its rest; with
    // room for the bound's own roundings. A product's error below the
    // normal range may be inexact.
    rest_bound.step(0x1p-103 * (std::fabs(s.step.value) + std::fabs(s.level.value)) +
                    0x1p-50 * (std::fabs(level.rest) + std::fabs(s.level.rest)) + 4.0 * kCarriedUnderflow);
    level = s.level;
  }
  const CompensatedPair forecast = as_pair(level.value, level.rest);
  return {{level_output(forecast, rest_bound.error, frame), squares.output(values.size(), frame)}, Route::kPair};
}

// The series and its start level in the frame simple smoothing runs in,
// where the errors keep their digits whatever the level or the unit.
RunValues level_values(const PyValue& series, double start) {
  return run_values(series, start, [](const FrameCarriers& carriers) { return series_frame(carriers); });
}

// The smoothing by constant `a` of the values in `run_in`, up the ladder
// (recursion_ladder.h); its outputs judged on the data's scale where
// `on_data_scale` asks (the candidates of the search for the best constant).
std::expected<LevelAnswer, PyError> level_answer(const RunValues& run_in, double a, bool on_data_scale = false) {
  const SeriesInFrame& values = run_in.values;
  const SeriesFrame frame = run_in.frame;
  const double start_level = run_in.start;
  // Per value five counted steps: the error, the sum of squares, the gap, the
  // step and the new level.
  NUVO_CHECK(charge_steps(5 * values.size()));
  std::optional<LevelRun> plain;
  if (!run_in.starts_off())
    plain = over_series_in_frame(run_in.series, frame, [&](const auto& series_values) {
      return plain_level_run(series_values, a, start_level, frame, run_in.squares_exponent);
    });
  const auto pair = [&] {
    return with_fastest_products([&] { return pair_level_run(values, a, start_level, frame); });
  };
  const auto wide = [&](long bits) { return wide_level_run(values, a, start_level, frame, bits); };
  // With alpha 1 each level is the value itself, so the forecast is the last
  // value, which a run's level + (x - level) may miss where the step rounds;
  // the run's sum of squares stands as it is.
  const auto last_value_with_alpha_one = [&](LevelRun run) {
    if (a == 1.0) run.outputs[0] = BoundedOutput{run_in.series.back(), 0.0, 1};
    return run;
  };
  if (plain) plain = last_value_with_alpha_one(*plain);
  // A sum of squares past the float range is the answer, infinite, whatever
  // the forecast's bound: simple smoothing refuses it, and the search for
  // the best constant passes over it.
  if (plain && plain->sse_past_range) return LevelAnswer{plain->outputs[0].value, plain->outputs[1].value, Route::kPlain};
  NUVO_TRY(run, run_ladder(
                    {static_cast<std::int64_t>(values.size()), "the series", too_large_to_compute("the series"),
                     run_in.scale, on_data_scale},
                    plain, [&] { return last_value_with_alpha_one(pair()); },
                    [&](long bits) { return last_value_with_alpha_one(wide(bits)); }));
  return LevelAnswer{run.outputs[0].value, run.outputs[1].value, run.route,
                     loose_outputs(run.outputs, {"the forecast", "the sum of squared one-step errors"}), run.stopped};
}

}  // namespace

PyResult initial_level(const PyValue& series, const PyValue& l0) {
  if (l0.is(Kind::None)) return py_getitem(series, make_int(0));
  return check_finite(l0, make_str("the initial level"));
}

std::expected<LevelAnswer, PyError> simple_smoothing_answer(const PyValue& x, const PyValue& alpha,
                                                            const PyValue& l0) {
  NUVO_TRY(series, check_finite_floats(x, make_str("the series")));
  NUVO_CHECK(check_min_length(series, make_int(1), make_str("the series")));
  NUVO_TRY(alpha_f, check_unit_interval(alpha, make_str("alpha")));
  // Starting at the first observation makes its one-step error 0.
  NUVO_TRY(start, initial_level(series, l0));
  const RunValues run_in = level_values(series, start.as_float());
  NUVO_TRY(answer, level_answer(run_in, alpha_f.as_float()));
  state_assumption(loose_outputs_sentence(answer.loose, answer.stopped, run_in.scale, "the series"));
  return answer;
}

PyResult simple_exponential_smoothing(PyValue x, PyValue alpha, PyValue l0) {
  NUVO_TRY(answer, simple_smoothing_answer(x, alpha, l0));
  return in_double_range(outputs({{"forecast", make_float(answer.forecast)}, {"sse", make_float(answer.sse)}}),
                         too_large_to_compute("the series"));
}

PyResult ses_best_alpha(PyValue x, PyValue alphas) {
  NUVO_TRY(series, check_finite_floats(x, make_str("the series")));
  NUVO_CHECK(check_min_length(series, make_int(2), make_str("the series")));
  NUVO_TRY(candidates, check_finite_list(alphas, make_str("the candidate alphas")));
  NUVO_TRY(n, py_len(series));
  NUVO_TRY(count, py_len(candidates));
  const std::int64_t max_count = largest_within(1, count.as_int(), kMaxSmoothedValues, [&](std::int64_t c) {
    return static_cast<double>(c) * static_cast<double>(n.as_int());
  });
  NUVO_CHECK(check_time_bound("the list of candidate alphas", count.as_int(), max_count,
                              values_in(n.as_int(), "the series")));
  // The candidates smooth the series in its frame, where their sums of
  // squares neither under- nor overflow and keep their digits at any level:
  // the chosen one is that of the exact scaling. A frame whose unit would
  // lose a value keeps its level alone (frame_keeping_values): each run
  // squares its residuals in that unit still, and a sum that passes the
  // float range there is infinite, which no sum within it loses to. The
  // framed values are finite and as many as the series', and each candidate
  // starts from the first: one frame of them serves every candidate.
  const std::span<const double> values = float_view(series);
  const SeriesFrame frame = frame_keeping_values(values, series_frame(values)).frame;
  const PyValue framed = frame.is_identity() ? series : make_float_list(in_frame(values, frame));
  NUVO_TRY(start, initial_level(framed, make_none()));
  const RunValues run_in = level_values(framed, start.as_float());
  PyValue best_alpha = make_none();  // the best candidate as given, None before the first
  double best_a = 0.0;
  LevelAnswer best{};
  for (const PyValue& a : seq_view(candidates)) {
    // Each candidate's smoothing checks its length and its constant, as
    // its own request would (the steps they count); a candidate outside
    // (0, 1] ends the whole search with its error.
    NUVO_CHECK(check_min_length(framed, make_int(1), make_str("the series")));
    NUVO_TRY(alpha_f, check_unit_interval(a, make_str("alpha")));
    NUVO_TRY(r, level_answer(run_in, alpha_f.as_float(), true));
    // Each candidate after the first is compared with the best: sse < best's, one step.
    const bool first = best_alpha.is(Kind::None);
    if (!first) NUVO_CHECK(charge_steps(1));
    if (first || r.sse < best.sse) {
      best_alpha = a;
      best_a = alpha_f.as_float();
      best = r;
    }
  }
  // With no candidate there is no best, and subscripting None fails.
  if (best_alpha.is(Kind::None)) return py_getitem(best_alpha, make_int(0));
  // The search compares the candidates on the data's scale; where an output
  // of the chosen one stands only on that, it climbs on to stand on its own
  // value, its steps counted once.
  if (!best.loose.empty()) {
    const std::uint64_t counted = budget_counter();
    NUVO_TRY(chosen, level_answer(run_in, best_a));
    work_budget.counter = counted;
    best = chosen;
  }
  // Its outputs left loose where the work ended, back from the frame: the
  // forecast taken back rounds once more.
  for (LooseOutput& out : best.loose)
    out.bound = unit_back(out.bound, frame, out.power) + kSubnormalSpacing +
                (out.power == 1 ? kDoubleRounding * std::fabs(series_back(best.forecast, frame)) : 0.0);
  state_assumption(loose_outputs_sentence(best.loose, best.stopped, largest_magnitude(values), "the series"));
  const PyValue result = outputs(
      {{"alpha", std::move(best_alpha)}, {"sse", make_float(best.sse)}, {"forecast", make_float(best.forecast)}});
  return in_double_range(frame.is_identity() ? PyResult(result)
                                             : outputs_back(result, frame, {{"sse", 2}, {"forecast", kOnLevel}}),
                         too_large_to_compute("the series"));
}

}  // namespace time_series
