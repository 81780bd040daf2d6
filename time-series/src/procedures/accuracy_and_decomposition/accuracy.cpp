#include "procedures/accuracy_and_decomposition/accuracy.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

// sum / n with the exactly rounded sum of `terms`.
PyResult mean_of(const PyValue& terms, const PyValue& n) {
  NUVO_TRY(sum, py_fsum(terms));
  return py_truediv(sum, n);
}

// The rmse result of a mean_squared_error result.
PyResult rmse_from_mse(const PyValue& r) {
  NUVO_TRY(mse, py_getitem(r, make_str("mse")));
  NUVO_TRY(rmse, math_call("sqrt", mse));
  NUVO_TRY(n, py_getitem(r, make_str("n")));
  return outputs({{"rmse", rmse}, {"n", n}});
}

}  // namespace

std::string too_large_for_errors() { return too_large_to_compute("the actual values and the forecasts"); }

std::expected<AccuracyInputs, PyError> check_accuracy_inputs(const PyValue& y, const PyValue& f) {
  const PyValue actual_name = make_str("the actual values");
  const PyValue forecast_name = make_str("the forecasts");
  NUVO_TRY(actual, check_finite_list(y, actual_name));
  NUVO_TRY(forecast, check_finite_list(f, forecast_name));
  NUVO_CHECK(check_same_length(actual, forecast, actual_name, forecast_name));
  const std::vector<double> ys = float_items(actual);
  const std::vector<double> fs = float_items(forecast);
  NUVO_CHECK(charge_steps(ys.size()));
  std::vector<PyValue> errors(ys.size());
  for (std::size_t t = 0; t < ys.size(); ++t) errors[t] = make_float(ys[t] - fs[t]);
  PyValue e = make_list(std::move(errors));
  NUVO_CHECK(check_in_double_range(e, too_large_for_errors()));
  return AccuracyInputs{std::move(actual), std::move(forecast), std::move(e)};
}

PyResult mean_absolute_of(const PyValue& e) {
  std::vector<double> sizes = float_items(e);
  for (double& size : sizes) size = std::fabs(size);
  NUVO_TRY(sum, float_fsum(sizes));
  NUVO_TRY(n, py_len(e));
  return py_truediv(make_float(sum), n);
}

PyResult mean_squared_error(PyValue y, PyValue f) {
  NUVO_TRY(c, check_accuracy_inputs(y, f));
  // e * e, not a power: the product is what the sum takes.
  std::vector<double> squares = float_items(c.e);
  for (double& square : squares) square = square * square;
  NUVO_CHECK(charge_steps(squares.size()));
  NUVO_TRY(sum, refuse_overflow(float_fsum(squares), too_large_for_errors()));
  NUVO_TRY(n, py_len(c.e));
  NUVO_TRY(mse, in_double_range(py_truediv(make_float(sum), n), too_large_for_errors()));
  return outputs({{"mse", mse}, {"n", n}});
}

PyResult root_mean_squared_error(PyValue y, PyValue f) {
  NUVO_TRY(r, mean_squared_error(std::move(y), std::move(f)));
  return rmse_from_mse(r);
}

PyResult mean_absolute_error(PyValue y, PyValue f) {
  NUVO_TRY(c, check_accuracy_inputs(y, f));
  NUVO_TRY(mae, in_double_range(mean_absolute_of(c.e), too_large_for_errors()));
  NUVO_TRY(n, py_len(c.e));
  return outputs({{"mae", mae}, {"n", n}});
}

PyResult mean_forecast_error(PyValue y, PyValue f) {
  NUVO_TRY(c, check_accuracy_inputs(y, f));
  NUVO_TRY(n, py_len(c.e));
  // One exact sum of the errors, not the difference of two means.
  NUVO_TRY(mean_error, in_double_range(mean_of(c.e, n), too_large_for_errors()));
  return outputs({{"mean_error", mean_error}, {"n", n}});
}

}  // namespace time_series
