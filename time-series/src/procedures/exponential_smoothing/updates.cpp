#include "procedures/exponential_smoothing/updates.h"

#include <cmath>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/exponential_smoothing/blend.h"
#include "procedures/trust_limits.h"
#include "procedures/wide_real.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/methods.h"

namespace time_series {

using namespace nuvo;

namespace {

// F + alpha (A - F) whole, rounded once to a double: at 2,200 bits the gap
// and the product are exact (a double's bits lie between 2^-1074 and
// 2^1024), and the sum rounds at most once, by 2^-2200 of itself, before it.
double whole_forecast(double F, double A, double alpha) {
  const WideReal previous(F, kWholeDoubleBits);
  const WideReal gap = WideReal(A, kWholeDoubleBits).minus(previous);
  return previous.plus(WideReal(alpha, kWholeDoubleBits).times(gap)).nearest_double();
}

}  // namespace

PyResult exponential_smoothing_update(PyValue F, PyValue A, PyValue alpha) {
  NUVO_TRY(previous, check_finite(F, make_str("the previous forecast")));
  NUVO_TRY(actual, check_finite(A, make_str("the actual value")));
  NUVO_TRY(alpha_f, check_unit_interval(alpha, make_str("alpha")));
  // F + alpha * (A - F), the level update of simple smoothing. A - F is also
  // the error reported, so past the float range there is no answer to give.
  NUVO_TRY(gap, py_sub(actual, previous));
  NUVO_CHECK(check_in_double_range(gap, too_large_to_compute("the previous forecast and the actual value")));
  NUVO_TRY(step, py_mul(alpha_f, gap));
  NUVO_TRY(forecast, py_add(previous, step));
  NUVO_TRY(error, py_sub(actual, previous));
  // F + alpha (A - F) loses the forecast's digits where it nearly cancels
  // (alpha near 1 and A far below F): where its bound does not trust it,
  // the same step whole answers. Its bound: the gap's rounding reaches the
  // step times alpha, the product's and the sum's their results.
  const double plain = forecast.as_float();
  if (!trusted_on_own_value(
          plain, kDoubleRounding * (std::fabs(step.as_float()) + std::fabs(plain)) + 2.0 * kSubnormalSpacing))
    forecast = make_float(whole_forecast(previous.as_float(), actual.as_float(), alpha_f.as_float()));
  return outputs({{"forecast", std::move(forecast)}, {"error", std::move(error)}});
}

PyResult exponential_moving_average(PyValue x, PyValue k) {
  NUVO_TRY(series, check_finite_list(x, make_str("the series")));
  NUVO_TRY(span, check_whole(k, make_str("the span k"), make_int(1), make_none()));
  NUVO_TRY(k_plus_1, py_add(span, make_int(1)));
  NUVO_TRY(alpha, py_truediv(make_float(2.0), k_plus_1));
  // No start-up window: the average starts at the first observation. An
  // empty series fails here with the runtime's Index error.
  NUVO_TRY(prev, py_getitem(series, make_int(0)));
  PyValue ema = make_list({prev});
  NUVO_TRY(rest, py_slice(series, 1, std::nullopt));
  // Held at its length at once: a list grown by doubling would hold (and
  // count) up to twice what it keeps.
  if (std::vector<double>* floats = packed_floats(ema)) floats->reserve(seq_size(series));
  for (const PyValue& v : seq_view(rest)) {
    // alpha * v + (1 - alpha) * prev: a weighted sum, not prev + alpha * (v - prev).
    NUVO_TRY(next, blend(alpha, v, prev));
    prev = std::move(next);
    const PyValue args[] = {prev};
    NUVO_CHECK(call_method(ema, "append", args));
  }
  NUVO_TRY(last, py_getitem(ema, make_int(-1)));
  return outputs({{"ema", std::move(ema)}, {"last", std::move(last)}, {"alpha", std::move(alpha)}});
}

}  // namespace time_series
