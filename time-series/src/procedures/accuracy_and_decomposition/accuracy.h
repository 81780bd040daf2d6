#pragma once
// Error measures of forecasts against the actual values: the bias, the mean
// absolute and mean squared errors and the root of the latter. Errors are
// actual minus forecast.
#include <expected>
#include <string>

#include "py/value.h"

namespace time_series {

// The actual values and the forecasts as new lists of floats, and the list of
// the errors e_t = y_t - f_t.
struct AccuracyInputs {
  nuvo::PyValue y, f, e;
};

// The refusal of errors beyond the float range.
std::string too_large_for_errors();

// Both lists finite, their differences too, and of one length; two empty lists pass.
std::expected<AccuracyInputs, nuvo::PyError> check_accuracy_inputs(const nuvo::PyValue& y,
                                                                   const nuvo::PyValue& f);

// The same with the errors left as they round, infinite where a difference
// passes the float range: for measures that take each error relative to the
// values themselves.
std::expected<AccuracyInputs, nuvo::PyError> check_accuracy_lists(const nuvo::PyValue& y, const nuvo::PyValue& f);

// fsum(|e_t|) / n of the errors e.
nuvo::PyResult mean_absolute_of(const nuvo::PyValue& e);

// {mse, n}.
nuvo::PyResult mean_squared_error(nuvo::PyValue y, nuvo::PyValue f);

// {rmse, n}: the root of the mean squared error.
nuvo::PyResult root_mean_squared_error(nuvo::PyValue y, nuvo::PyValue f);

// {mae, n}.
nuvo::PyResult mean_absolute_error(nuvo::PyValue y, nuvo::PyValue f);

// {mean_error, n}: the mean of the errors; forecasts that run high give a
// negative bias.
nuvo::PyResult mean_forecast_error(nuvo::PyValue y, nuvo::PyValue f);

}  // namespace time_series
