/*
 * Scores a forecast against the actual values with exactly rounded sums, each divided once by the
 * number of errors. check_accuracy_inputs validates both series and builds the errors as actual
 * minus forecast; the measures take their terms and n from that list. The root measure works on
 * the outputs of the squared one.
 */
#include "procedures/change_point/accuracy.h"

#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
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
  // The keys must match those that mean_squared_error writes; the root is taken of the already
  // rounded mean.
  NUVO_TRY(mse, py_getitem(r, make_str("mse")));
  NUVO_TRY(rmse, math_call("sqrt", mse));
  NUVO_TRY(n, py_getitem(r, make_str("n")));
  return outputs({{"rmse", rmse}, {"n", n}});
}

}  // namespace

std::expected<AccuracyInputs, PyError> check_accuracy_inputs(const PyValue& y, const PyValue& f) {
  const PyValue actual_name = make_str("the actual values");
  const PyValue forecast_name = make_str("the forecasts");
  NUVO_TRY(actual, check_finite_list(y, actual_name));
  NUVO_TRY(forecast, check_finite_list(f, forecast_name));
  // Equal lengths must be settled before pairing, since Python's zip stops at the shorter input
  // and the surplus values would go unscored.
  NUVO_CHECK(check_same_length(actual, forecast, actual_name, forecast_name));
  NUVO_TRY(pairs, py_zip(actual, forecast));
  std::vector<PyValue> errors;
  for (const PyValue& pair : seq_items(pairs)) {
    const std::vector<PyValue>& yf = seq_items(pair);
    NUVO_TRY(e, py_sub(yf[0], yf[1]));
    errors.push_back(std::move(e));
  }
  return AccuracyInputs{std::move(actual), std::move(forecast), make_list(std::move(errors))};
}

// Takes errors already checked, so mean_absolute_scaled_error can reuse it; the list must not be
// empty, as its length is the divisor.
PyResult mean_absolute_of(const PyValue& e) {
  std::vector<PyValue> sizes;
  for (const PyValue& et : seq_items(e)) {
    NUVO_TRY(size, py_abs(et));
    sizes.push_back(std::move(size));
  }
  NUVO_TRY(n, py_len(e));
  return mean_of(make_list(std::move(sizes)), n);
}

// Errors 1, -2 and 2 give squares 1, 4 and 4, so mse = 9 / 3 = 3.
PyResult mean_squared_error(PyValue y, PyValue f) {
  NUVO_TRY(c, check_accuracy_inputs(y, f));
  std::vector<PyValue> squares;
  for (const PyValue& et : seq_items(c.e)) {
    // e * e, not a power: the product is what the sum takes.
    NUVO_TRY(square, py_mul(et, et));
    squares.push_back(std::move(square));
  }
  NUVO_TRY(n, py_len(c.e));
  NUVO_TRY(mse, mean_of(make_list(std::move(squares)), n));
  return outputs({{"mse", mse}, {"n", n}});
}

PyResult root_mean_squared_error(PyValue y, PyValue f) {
  NUVO_TRY(r, mean_squared_error(std::move(y), std::move(f)));
  return rmse_from_mse(r);
}

PyResult mean_absolute_error(PyValue y, PyValue f) {
  NUVO_TRY(c, check_accuracy_inputs(y, f));
  NUVO_TRY(mae, mean_absolute_of(c.e));
  NUVO_TRY(n, py_len(c.e));
  return outputs({{"mae", mae}, {"n", n}});
}

// Signs are kept, so errors 2 and -2 cancel to 0 where the mean absolute error gives 2; a positive
// result means forecasts too low on average.
PyResult mean_forecast_error(PyValue y, PyValue f) {
  NUVO_TRY(c, check_accuracy_inputs(y, f));
  NUVO_TRY(n, py_len(c.e));
  // One exact sum of the errors, not the difference of two means.
  NUVO_TRY(mean_error, mean_of(c.e, n));
  return outputs({{"mean_error", mean_error}, {"n", n}});
}

}  // namespace time_series
