#include "procedures/exponential_smoothing/simple.h"

#include <cstddef>
#include <string>
#include <vector>

#include "panic.h"
#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "procedures/memory_bound.h"
#include "procedures/series_frame.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"

namespace time_series {

using namespace nuvo;

namespace {

// The most values the candidates may smooth between them (the series' length
// times the candidates): each candidate checks and copies the series again,
// some 31 ns a value over the answer and its self-check, so some 25 s.
constexpr double kMaxSmoothedValues = 8e8;

}  // namespace

PyResult initial_level(const PyValue& series, const PyValue& l0) {
  if (l0.is(Kind::None)) return py_getitem(series, make_int(0));
  return check_finite(l0, make_str("the initial level"));
}

PyResult simple_exponential_smoothing(PyValue x, PyValue alpha, PyValue l0) {
  NUVO_TRY(series, check_finite_list(x, make_str("the series")));
  NUVO_CHECK(check_min_length(series, make_int(1), make_str("the series")));
  NUVO_TRY(alpha_f, check_unit_interval(alpha, make_str("alpha")));
  // Starting at the first observation makes its one-step error 0.
  NUVO_TRY(start, initial_level(series, l0));
  // The recursion runs in the frame of the series and its start, where the
  // errors keep their digits whatever the level or the unit.
  std::vector<double> values = float_items(series);
  values.push_back(start.as_float());
  const SeriesFrame frame = series_frame(values);
  if (!frame.is_identity()) values = in_frame(values, frame);
  const double a = alpha_f.as_float();
  const double start_level = values.back();
  values.pop_back();
  // A start far from the series keeps the level far from it for as long as
  // alpha is small: the level then carries its rounding errors.
  CarriedState level(start_level, starts_off_series(values, {start_level}));
  double sse = 0.0;
  // Per value five counted steps: the error, the sum of squares, the gap, the
  // step and the new level. The level stays among the start and the values,
  // all within 2^400 of 0, so no square leaves the float range.
  for (const double xt : values) {
    const CarriedState gap = CarriedState(xt, false).minus(level);
    const auto e2 = float_square(gap.value());
    if (!e2) panic("simple smoothing: a square outside the finite domain");
    sse = sse + *e2;
    // level + alpha * (x_t - level): this operand order fixes the last bits.
    level = level.plus(gap.times(a));
  }
  NUVO_CHECK(charge_steps(5 * values.size()));
  return in_double_range(
      outputs_back(outputs({{"forecast", make_float(level.on_level_back(frame))}, {"sse", make_float(sse)}}), frame,
                   {{"sse", 2}}),
      too_large_to_compute("the series"));
}

PyResult ses_best_alpha(PyValue x, PyValue alphas) {
  NUVO_TRY(series, check_finite_list(x, make_str("the series")));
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
  // the chosen one is that of the exact scaling.
  const std::vector<double> values = float_items(series);
  const SeriesFrame frame = series_frame(values);
  const PyValue framed = frame.is_identity() ? series : float_list(in_frame(values, frame));
  const PyValue sse_key = make_str("sse");
  PyValue best = make_none();  // (candidate, sse, forecast) of the best so far
  for (const PyValue& a : seq_view(candidates)) {
    // A candidate outside (0, 1] ends the whole search with its error.
    NUVO_TRY(r, simple_exponential_smoothing(framed, a, make_none()));
    NUVO_TRY(sse, py_getitem(r, sse_key));
    bool better = best.is(Kind::None);
    if (!better) {
      NUVO_TRY(best_sse, py_getitem(best, make_int(1)));
      NUVO_TRY(lower, py_lt(sse, best_sse));
      better = lower;
    }
    if (better) {
      NUVO_TRY(forecast, py_getitem(r, make_str("forecast")));
      best = make_tuple({a, std::move(sse), std::move(forecast)});
    }
  }
  // With no candidate best is still None, and subscripting it fails.
  NUVO_TRY(alpha, py_getitem(best, make_int(0)));
  NUVO_TRY(sse, py_getitem(best, make_int(1)));
  NUVO_TRY(forecast, py_getitem(best, make_int(2)));
  const PyValue result = outputs({{"alpha", std::move(alpha)}, {"sse", std::move(sse)}, {"forecast", std::move(forecast)}});
  if (frame.is_identity()) return result;
  return in_double_range(outputs_back(result, frame, {{"sse", 2}, {"forecast", kOnLevel}}),
                         too_large_to_compute("the series"));
}

}  // namespace time_series
