#include "procedures/ar_models/ar1.h"

#include <cmath>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/headroom.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/power.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

// Refuses a coefficient outside (-1, 1): the process would not be stationary.
PyResult check_stationary(const PyValue& phi) {
  NUVO_TRY(size, py_abs(phi));
  NUVO_TRY(inside, py_lt(size, make_int(1)));
  if (!inside) return refuse("|phi| must be less than 1 (stationarity)");
  return make_none();
}

// 1 - phi * phi, the divisor of the stationary variances.
PyResult one_minus_square(const PyValue& phi) {
  NUVO_TRY(square, py_mul(phi, phi));
  return py_sub(make_int(1), square);
}

// One end of the 95 % interval: round12(f - z * s), or round12(f + z * s) for the upper.
PyResult interval_end(const PyValue& f, const PyValue& s, bool upper) {
  NUVO_TRY(half_width, py_mul(Z_975(), s));
  NUVO_TRY(end, upper ? py_add(f, half_width) : py_sub(f, half_width));
  return round12(end);
}

}  // namespace

PyResult ar1_properties(PyValue phi, PyValue sigma2, PyValue k, PyValue c) {
  NUVO_TRY(a, check_finite(phi, make_str("phi")));
  NUVO_CHECK(check_stationary(a));
  NUVO_TRY(s2, check_positive(sigma2, make_str("the innovation variance")));
  NUVO_TRY(lag, check_whole(k, make_str("the lag k"), make_int(0), make_int(500)));
  NUVO_TRY(constant, check_finite(c, make_str("the constant")));
  NUVO_TRY(divisor, one_minus_square(a));
  NUVO_TRY(variance, py_truediv(s2, divisor));
  NUVO_TRY(pull, py_sub(make_int(1), a));
  NUVO_TRY(mean, py_truediv(constant, pull));
  NUVO_TRY(acf_k, py_pow(a, lag));
  // The power is taken again for the autocovariance, variance on the left.
  NUVO_TRY(power, py_pow(a, lag));
  NUVO_TRY(acov_k, py_mul(variance, power));
  return in_double_range(outputs({{"mean", mean}, {"variance", variance}, {"acf_k", acf_k}, {"acov_k", acov_k}}),
                         too_large_to_compute("the constant and the innovation variance"));
}

PyResult ar1_forecast(PyValue x, PyValue phi, PyValue mu, PyValue h, PyValue sigma2) {
  NUVO_TRY(last, check_finite(x, make_str("the last value")));
  NUVO_TRY(a, check_finite(phi, make_str("phi")));
  NUVO_TRY(mean, check_finite(mu, make_str("the mean")));
  NUVO_CHECK(check_stationary(a));
  NUVO_TRY(steps, check_whole(h, make_str("the horizon h"), make_int(1), make_int(100000)));
  NUVO_TRY(decay, py_pow(a, steps));
  NUVO_TRY(gap, py_sub(last, mean));
  NUVO_TRY(pulled, py_mul(decay, gap));
  NUVO_TRY(sum, py_add(mean, pulled));
  PyValue raw = std::move(sum);
  if (passed_float_range(gap)) {
    NUVO_TRY(d, to_float(decay));
    NUVO_TRY(m, to_float(mean));
    NUVO_TRY(z, to_float(last));
    // With room for the gap that passed the float range.
    raw = make_float(with_headroom<1>([d](double centre, double from) { return centre + d * (from - centre); }, m, z));
  }
  NUVO_CHECK(check_in_double_range(raw, too_large_to_compute("the last value and the mean")));
  NUVO_TRY(f, round12(raw));
  if (sigma2.is(Kind::None)) return outputs({{"forecast", f}});
  NUVO_TRY(s2, check_positive(sigma2, make_str("the innovation variance")));
  NUVO_TRY(twice, py_mul(make_int(2), steps));
  NUVO_TRY(decay2, py_pow(a, twice));
  NUVO_TRY(kept, py_sub(make_int(1), decay2));
  NUVO_TRY(top, py_mul(s2, kept));
  NUVO_TRY(divisor, one_minus_square(a));
  NUVO_TRY(v, py_truediv(top, divisor));
  // The interval's half-width, a square root, stays far inside the range
  // whenever the variance itself fits.
  NUVO_CHECK(check_in_double_range(v,
                                   "the forecast variance is too large for double precision: give a smaller "
                                   "innovation variance sigma2, or none for the forecast alone"));
  NUVO_TRY(variance, round12(v));
  // The half-width comes from the unrounded variance.
  NUVO_TRY(s, math_call("sqrt", v));
  NUVO_TRY(lower, interval_end(f, s, false));
  NUVO_TRY(upper, interval_end(f, s, true));
  return outputs({{"forecast", f}, {"variance", variance}, {"lower", lower}, {"upper", upper}});
}

}  // namespace time_series
