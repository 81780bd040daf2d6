#include "procedures/exponential_smoothing/simple.h"

#include <cstddef>
#include <string>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/memory_bound.h"
#include "procedures/exponential_smoothing/recursion_steps.h"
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
  const std::vector<double> values = float_items(series);
  const double a = alpha_f.as_float();
  double level = start.as_float();
  double sse = 0.0;
  const std::string too_large = too_large_to_compute("the series");
  // Per value five counted steps: the error, the sum of squares, the gap, the
  // step and the new level; the error's square comes after the first.
  for (std::size_t t = 0; t < values.size(); ++t) {
    const double xt = values[t];
    auto e2 = refuse_overflow(float_square(xt - level), too_large);
    if (!e2) return fail_after(5 * t + 1, std::move(e2).error());
    sse = sse + *e2;
    // level + alpha * (x_t - level): this operand order fixes the last bits.
    level = level + a * (xt - level);
  }
  NUVO_CHECK(charge_steps(5 * values.size()));
  return in_double_range(outputs({{"forecast", make_float(level)}, {"sse", make_float(sse)}}), too_large);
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
  const PyValue sse_key = make_str("sse");
  PyValue best = make_none();  // (candidate, sse, forecast) of the best so far
  for (const PyValue& a : seq_view(candidates)) {
    // A candidate outside (0, 1] ends the whole search with its error.
    NUVO_TRY(r, simple_exponential_smoothing(series, a, make_none()));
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
  return outputs({{"alpha", std::move(alpha)},
                    {"sse", std::move(sse)},
                    {"forecast", std::move(forecast)}});
}

}  // namespace time_series
