/*
 * Measures how far forecasts lie from the actual values, as a signed mean, a mean size, a mean
 * square or its root. The measures here first go through check_accuracy_inputs, which builds the
 * list of errors and refuses any that pass the float range. The two squared measures then share
 * framed_mse, which works in a rescaled unit, and in_unit takes their result back.
 * check_accuracy_lists and mean_absolute_of also serve the relative measures, which accept errors
 * or overflows that the ones here refuse.
 */
#include "procedures/accuracy_and_decomposition/accuracy.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "procedures/series_frame.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

// The mse of the errors in their own unit frame: squares of errors past
// 2^±400 would leave the normal range, so they are summed scaled by an even
// power of two (the identity otherwise), which the root takes back exactly.
struct FramedMse {
  PyValue result;
  SeriesFrame frame;
};

// For y = [3, 5] and f = [1, 6] the errors are 2 and -1, the squares 4 and 1, so mse is 5 / 2 =
// 2.5 with n = 2. The mse is still in the frame's unit, so a caller must pass the result through
// in_unit before returning it.
std::expected<FramedMse, PyError> framed_mse(PyValue y, PyValue f) {
  NUVO_TRY(c, check_accuracy_inputs(y, f));
  const std::vector<double> errors = float_items(c.e);
  const SeriesFrame frame = unit_frame(errors);
  // e * e, not a power: the product is what the sum takes.
  std::vector<double> squares = in_frame(errors, frame);
  for (double& square : squares) square = square * square;
  NUVO_CHECK(charge_steps(squares.size()));
  NUVO_TRY(sum, refuse_overflow(float_fsum(squares), too_large_for_errors()));
  NUVO_TRY(n, py_len(c.e));
  NUVO_TRY(mse, in_double_range(py_truediv(make_float(sum), n), too_large_for_errors()));
  return FramedMse{outputs({{"mse", mse}, {"n", n}}), frame};
}

// The result with its statistic `name` back in the errors' unit.
PyResult in_unit(const PyValue& result, const SeriesFrame& frame, std::string_view name, int power) {
  if (frame.is_identity()) return result;
  NUVO_TRY(framed, py_getitem(result, make_str(std::string(name))));
  // Called for its failure only: the value is dropped, and outputs_back does the rescaling of the
  // named entry.
  NUVO_CHECK(statistic_back(framed.as_float(), frame, power, "the actual values and the forecasts"));
  return outputs_back(result, frame, {{name, power}});
}

}  // namespace

std::string too_large_for_errors() { return too_large_to_compute("the actual values and the forecasts"); }

std::expected<AccuracyInputs, PyError> check_accuracy_inputs(const PyValue& y, const PyValue& f) {
  NUVO_TRY(c, check_accuracy_lists(y, f));
  NUVO_CHECK(check_in_double_range(c.e, too_large_for_errors()));
  return c;
}

// An error may be infinite here, as with y = 1e308 and f = -1e308; the check on c.e in
// check_accuracy_inputs is what turns that into a refusal.
std::expected<AccuracyInputs, PyError> check_accuracy_lists(const PyValue& y, const PyValue& f) {
  const PyValue actual_name = make_str("the actual values");
  const PyValue forecast_name = make_str("the forecasts");
  NUVO_TRY(actual, check_finite_list(y, actual_name));
  NUVO_TRY(forecast, check_finite_list(f, forecast_name));
  // Must come before the loop, which reads fs by the index of ys.
  NUVO_CHECK(check_same_length(actual, forecast, actual_name, forecast_name));
  const std::vector<double> ys = float_items(actual);
  const std::vector<double> fs = float_items(forecast);
  NUVO_CHECK(charge_steps(ys.size()));
  std::vector<PyValue> errors(ys.size());
  for (std::size_t t = 0; t < ys.size(); ++t) errors[t] = make_float(ys[t] - fs[t]);
  PyValue e = make_list(std::move(errors));
  return AccuracyInputs{std::move(actual), std::move(forecast), std::move(e)};
}

// An overflow of the sum is handed on as it is; mean_absolute_error wraps the call to give it the
// refusal's text.
PyResult mean_absolute_of(const PyValue& e) {
  std::vector<double> sizes = float_items(e);
  for (double& size : sizes) size = std::fabs(size);
  NUVO_TRY(sum, float_fsum(sizes));
  NUVO_TRY(n, py_len(e));
  return py_truediv(make_float(sum), n);
}

PyResult mean_squared_error(PyValue y, PyValue f) {
  NUVO_TRY(m, framed_mse(std::move(y), std::move(f)));
  // Power 2, since scaling each error by a factor scales the mean of the squares by its square.
  return in_unit(m.result, m.frame, "mse", 2);
}

PyResult root_mean_squared_error(PyValue y, PyValue f) {
  NUVO_TRY(m, framed_mse(std::move(y), std::move(f)));
  NUVO_TRY(mse, py_getitem(m.result, make_str("mse")));
  // The root is taken before the unit is restored: errors near 1e200 have a mean square near
  // 1e400, which no double holds, while their root fits. It therefore goes back with power 1.
  NUVO_TRY(rmse, math_call("sqrt", mse));
  NUVO_TRY(n, py_getitem(m.result, make_str("n")));
  return in_unit(outputs({{"rmse", rmse}, {"n", n}}), m.frame, "rmse", 1);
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
  NUVO_TRY(sum, refuse_overflow(py_fsum(c.e), too_large_for_errors()));
  NUVO_TRY(mean_error, in_double_range(py_truediv(sum, n), too_large_for_errors()));
  return outputs({{"mean_error", mean_error}, {"n", n}});
}

}  // namespace time_series
