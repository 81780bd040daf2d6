/*
 * Fits a straight line, a parabola or an exponential curve to a series by least squares and
 * extends it h steps. All three follow the same path: check the input, build one row of regressors
 * per time step with trend_rows, solve with least_squares, then evaluate the curve at n + h. The
 * exponential form fits a line to the logarithms and transforms back. Row layout and coefficient
 * order must agree, since the coefficients are read by position.
 */
#include "procedures/smoothing/trends.h"

#include <vector>

#include "procedures/checks.h"
#include "procedures/least_squares.h"
#include "procedures/segment_costs.h"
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

// The rows [1.0, t] (or [1.0, t, t * t] with the square) for t = 1..n.
PyResult trend_rows(const PyValue& n, bool with_square) {
  NUVO_TRY(times, time_index(n));
  PyValue rows = make_list({});
  for (const PyValue& t : seq_items(times)) {
    // The leading 1.0 is the regressor of the intercept, so coefficient 0 is the intercept, 1 the
    // slope and 2, if present, the factor of t squared.
    std::vector<PyValue> row = {make_float(1.0), t};
    if (with_square) {
      NUVO_TRY(square, py_mul(t, t));
      row.push_back(std::move(square));
    }
    const PyValue made = make_list(std::move(row));
    NUVO_CHECK(call_method(rows, "append", {&made, 1}));
  }
  return rows;
}

}  // namespace

PyResult linear_trend_forecast(PyValue x, PyValue h) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  x = std::move(series);
  NUVO_CHECK(check_min_length(x, make_int(3), name));
  // A constant series has no spread around its mean, so the total sum of squares that divides the
  // error below would be zero.
  NUVO_CHECK(check_not_constant(x, name));
  NUVO_TRY(horizon, check_horizon(h));
  h = std::move(horizon);
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(rows, trend_rows(n, false));
  NUVO_TRY(result, least_squares(rows, x));
  // The result holds the coefficients at index 0 and the residuals at index 1.
  NUVO_TRY(beta, py_getitem(result, make_int(0)));
  NUVO_TRY(residuals, py_getitem(result, make_int(1)));
  PyValue squares = make_list({});
  for (const PyValue& e : seq_items(residuals)) {
    NUVO_TRY(square, py_mul(e, e));
    NUVO_CHECK(call_method(squares, "append", {&square, 1}));
  }
  NUVO_TRY(sse, py_fsum(squares));
  NUVO_TRY(sst, segment_sse(x));
  // The share of the variation that the line leaves over, taken from 1 to give r_squared: an sse
  // of 2 against an sst of 10 gives 0.8.
  NUVO_TRY(unexplained, py_truediv(sse, sst));
  NUVO_TRY(r_squared, py_sub(make_int(1), unexplained));
  NUVO_TRY(b0, py_getitem(beta, make_int(0)));
  NUVO_TRY(b1, py_getitem(beta, make_int(1)));
  // Rows use times 1 to n, so h steps past the end is time n + h: ten values and h = 3 are
  // evaluated at 13.
  NUVO_TRY(T, py_add(n, h));
  NUVO_TRY(rise, py_mul(b1, T));
  NUVO_TRY(forecast, py_add(b0, rise));
  return outputs({{"slope", b1}, {"intercept", b0}, {"forecast", forecast}, {"r_squared", r_squared}});
}

PyResult quadratic_trend_forecast(PyValue x, PyValue h) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  x = std::move(series);
  // Four values are one more than the three coefficients, so the parabola is not fixed by the
  // points alone.
  NUVO_CHECK(check_min_length(x, make_int(4), name));
  NUVO_TRY(horizon, check_horizon(h));
  h = std::move(horizon);
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(rows, trend_rows(n, true));
  NUVO_TRY(result, least_squares(rows, x));
  NUVO_TRY(beta, py_getitem(result, make_int(0)));
  NUVO_TRY(b0, py_getitem(beta, make_int(0)));
  NUVO_TRY(b1, py_getitem(beta, make_int(1)));
  NUVO_TRY(b2, py_getitem(beta, make_int(2)));
  NUVO_TRY(T, py_add(n, h));
  NUVO_TRY(rise, py_mul(b1, T));
  NUVO_TRY(line, py_add(b0, rise));
  // The square term is built as (b2 * T) * T, without forming T squared first.
  NUVO_TRY(bend, py_mul(b2, T));
  NUVO_TRY(curve, py_mul(bend, T));
  NUVO_TRY(forecast, py_add(line, curve));
  return outputs({{"b0", b0}, {"b1", b1}, {"b2", b2}, {"forecast", forecast}});
}

PyResult exponential_trend_forecast(PyValue x, PyValue h) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  x = std::move(series);
  NUVO_CHECK(check_min_length(x, make_int(3), name));
  // The logarithm below is defined only for values above zero.
  NUVO_CHECK(check_positive_list(x, name));
  NUVO_TRY(horizon, check_horizon(h));
  h = std::move(horizon);
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(rows, trend_rows(n, false));
  PyValue logs = make_list({});
  for (const PyValue& v : seq_items(x)) {
    NUVO_TRY(log_v, math_call("log", v));
    NUVO_CHECK(call_method(logs, "append", {&log_v, 1}));
  }
  // Fitting log x = b0 + b1 * t means x = exp(b0) * exp(b1 * t). The squares minimised are those
  // of the logarithms, so relative rather than absolute deviations count.
  NUVO_TRY(result, least_squares(rows, logs));
  NUVO_TRY(beta, py_getitem(result, make_int(0)));
  NUVO_TRY(b0, py_getitem(beta, make_int(0)));
  NUVO_TRY(b1, py_getitem(beta, make_int(1)));
  NUVO_TRY(a_raw, math_call("exp", b0));
  NUVO_TRY(a, round12(a_raw));
  NUVO_TRY(b, round12(b1));
  // The growth per step is exp(b1) - 1, about 0.0513 for b1 = 0.05. expm1 keeps the digits that
  // subtracting 1 from a value close to 1 would lose.
  NUVO_TRY(growth, math_call("expm1", b1));
  NUVO_TRY(growth_rate, round12(growth));
  NUVO_TRY(T, py_add(n, h));
  NUVO_TRY(exponent, py_mul(b1, T));
  NUVO_TRY(factor, math_call("exp", exponent));
  // The forecast uses the unrounded a_raw and b1, so the rounding of the reported a and b does not
  // feed into it. Rounding b first would be magnified by T in the exponent.
  NUVO_TRY(level, py_mul(a_raw, factor));
  NUVO_TRY(forecast, round12(level));
  return outputs({{"a", a}, {"b", b}, {"growth_rate", growth_rate}, {"forecast", forecast}});
}

}  // namespace time_series
