#include "procedures/trends_and_averages/trends.h"

#include <cmath>
#include <cstddef>
#include <expected>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/checks.h"
#include "procedures/frame_outputs.h"
#include "procedures/float_arith.h"
#include "procedures/least_squares.h"
#include "procedures/segment_costs.h"
#include "procedures/series_frame.h"
#include "procedures/body_support.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/methods.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

PyResult check_horizon(const PyValue& h) {
  return check_whole(h, make_str("the horizon h"), make_int(1), make_int(10000));
}

// The fit's coefficients as floats.
PyValue coefficient(const LeastSquaresFit& fit, std::size_t j) { return make_float(fit.beta[j]); }

// a * e^exponent. When e^exponent alone passes the float range while a is
// small enough to bring the product back, the factor is taken in four equal
// parts, each multiplied in: rounded four times rather than once, far inside
// the twelve digits the forecast keeps.
PyResult trend_level(const PyValue& a, const PyValue& exponent) {
  PyResult factor = math_call("exp", exponent);
  if (factor || factor.error().kind != ErrorKind::Overflow) {
    NUVO_TRY(whole, std::move(factor));
    return py_mul(a, whole);
  }
  NUVO_TRY(quarter_exponent, py_truediv(exponent, make_int(4)));
  NUVO_TRY(quarter, math_call("exp", quarter_exponent));
  PyValue level = a;
  for (int part = 0; part < 4; ++part) {
    NUVO_TRY(grown, py_mul(level, quarter));
    level = std::move(grown);
  }
  return level;
}

// e^u as e^r * 2^k, k = round(u / ln 2): ln 2 in a head whose product with k
// is exact and a tail, so that r keeps u's digits.
struct ScaledExp {
  double mantissa;
  int exponent;
};

ScaledExp scaled_exp(double u) {
  constexpr double kLn2Head = 0x1.62e42feep-1;
  constexpr double kLn2Tail = 0x1.a39ef35793c76p-33;
  const double k = std::nearbyint(u / std::numbers::ln2);
  const double r = (u - k * kLn2Head) - k * kLn2Tail;
  return {std::exp(r), static_cast<int>(k)};
}

// e^b0 * e^rise where e^b0 or e^rise lies outside the normal range though
// the product may not: the powers of two are added apart from the rest.
// Beyond about 2^+-2000 the result is 0 or an infinity in any case.
double product_of_exps(double b0, double rise) {
  constexpr double kFarBeyondRange = 1500.0;
  const double sum = b0 + rise;
  if (std::fabs(sum) > kFarBeyondRange) return sum > 0.0 ? HUGE_VAL : 0.0;
  const ScaledExp a = scaled_exp(b0);
  const ScaledExp g = scaled_exp(rise);
  return std::ldexp(a.mantissa * g.mantissa, a.exponent + g.exponent);
}

// Whether e^b0 * e^rise can be taken as the product of its two factors: e^b0
// a normal double, e^rise one too or past the range (trend_level takes that).
bool factors_in_range(double a_raw, double rise) {
  constexpr double kSmallest = std::numeric_limits<double>::min();
  return a_raw >= kSmallest && !(std::exp(rise) < kSmallest);
}

// The linear trend of a checked series on its design at the horizon h.
PyResult linear_trend_of(const PyValue& x, const Design& design, const PyValue& n, const PyValue& h) {
  const std::string too_large = too_large_to_compute("the series");
  NUVO_TRY(fit, refuse_overflow(least_squares_fit(design, float_view(x)), too_large));
  std::vector<double> squares(fit.residuals.size());
  for (std::size_t i = 0; i < squares.size(); ++i) squares[i] = fit.residuals[i] * fit.residuals[i];
  NUVO_CHECK(charge_steps(squares.size()));
  NUVO_TRY(sum_of_squares, float_fsum(squares));
  const PyValue sse = make_float(sum_of_squares);
  NUVO_TRY(sst, refuse_overflow(segment_sse(x), too_large));
  // The series is not constant, so only underflow leaves sst at zero.
  NUVO_TRY(unexplained, refuse_underflow(py_truediv(sse, sst), too_small_to_compute("the series")));
  NUVO_TRY(r_squared, py_sub(make_int(1), unexplained));
  const PyValue b0 = coefficient(fit, 0);
  const PyValue b1 = coefficient(fit, 1);
  NUVO_TRY(T, py_add(n, h));
  NUVO_TRY(rise, py_mul(b1, T));
  NUVO_TRY(forecast, py_add(b0, rise));
  return in_double_range(outputs({{"slope", b1}, {"intercept", b0}, {"forecast", forecast}, {"r_squared", r_squared}}),
                         too_large);
}

// The quadratic trend of a checked series on its design at the horizon h.
PyResult quadratic_trend_of(const PyValue& x, const Design& design, const PyValue& n, const PyValue& h) {
  const std::string too_large = too_large_to_compute("the series");
  NUVO_TRY(fit, refuse_overflow(least_squares_fit(design, float_view(x)), too_large));
  const PyValue b0 = coefficient(fit, 0);
  const PyValue b1 = coefficient(fit, 1);
  const PyValue b2 = coefficient(fit, 2);
  NUVO_TRY(T, py_add(n, h));
  NUVO_TRY(rise, py_mul(b1, T));
  NUVO_TRY(line, py_add(b0, rise));
  NUVO_TRY(bend, py_mul(b2, T));
  NUVO_TRY(curve, py_mul(bend, T));
  NUVO_TRY(forecast, py_add(line, curve));
  return in_double_range(outputs({{"b0", b0}, {"b1", b1}, {"b2", b2}, {"forecast", forecast}}), too_large);
}

}  // namespace

PyResult linear_trend_forecast(PyValue x, PyValue h) {
  NUVO_ASSIGN(x, check_varying_series(x, 3));
  NUVO_ASSIGN(h, check_horizon(h));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(design, trend_design(n, false));
  // Fitted on the series less its level and in its unit where the plain
  // arithmetic would lose the slope's digits.
  return fitted_in_frame(
      x, [&](const PyValue& framed) { return linear_trend_of(framed, design, n, h); },
      {{"slope", 1}, {"intercept", kOnLevel}, {"forecast", kOnLevel}}, trend_conditioning(n.as_int(), false));
}

PyResult quadratic_trend_forecast(PyValue x, PyValue h) {
  NUVO_ASSIGN(x, check_series(x, 4));
  NUVO_ASSIGN(h, check_horizon(h));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(design, trend_design(n, true));
  return fitted_in_frame(
      x, [&](const PyValue& framed) { return quadratic_trend_of(framed, design, n, h); },
      {{"b0", kOnLevel}, {"b1", 1}, {"b2", 1}, {"forecast", kOnLevel}}, trend_conditioning(n.as_int(), true));
}

PyResult exponential_trend_forecast(PyValue x, PyValue h) {
  NUVO_ASSIGN(x, check_positive_series(x, 3));
  NUVO_ASSIGN(h, check_horizon(h));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(design, trend_design(n, false));
  std::vector<double> logs;
  for (const PyValue& v : seq_view(x)) {
    NUVO_TRY(log_v, math_call("log", v));
    logs.push_back(log_v.as_float());
  }
  NUVO_TRY(fit, least_squares_fit(design, logs));
  const PyValue b0 = coefficient(fit, 0);
  const PyValue b1 = coefficient(fit, 1);
  NUVO_TRY(a_raw, in_double_range(math_call("exp", b0), too_large_to_compute("the series")));
  NUVO_TRY(a, round12(a_raw));
  NUVO_TRY(b, round12(b1));
  // b1 is a double whatever the series, but e^b1 - 1 passes the float range
  // once the values rise by a factor past it from one period to the next.
  NUVO_TRY(growth, in_double_range(math_call("expm1", b1),
                                   "the growth per period is too large for double precision: the values must rise "
                                   "less steeply from one period to the next"));
  NUVO_TRY(growth_rate, round12(growth));
  NUVO_TRY(T, py_add(n, h));
  NUVO_TRY(exponent, py_mul(b1, T));
  const std::string_view beyond_horizon = "the forecast is too large for double precision at this horizon h";
  // A factor that under- or overflows alone would take the product's digits
  // with it (e^b0 rounds to 0 for a series that starts below 1e-320); the
  // product's steps are counted all the same.
  PyResult grown = trend_level(a_raw, exponent);
  if (!factors_in_range(a_raw.as_float(), exponent.as_float()))
    grown = make_float(product_of_exps(b0.as_float(), exponent.as_float()));
  NUVO_TRY(level, in_double_range(std::move(grown), beyond_horizon));
  NUVO_TRY(forecast, round12(level));
  return outputs({{"a", a}, {"b", b}, {"growth_rate", growth_rate}, {"forecast", forecast}});
}

}  // namespace time_series
