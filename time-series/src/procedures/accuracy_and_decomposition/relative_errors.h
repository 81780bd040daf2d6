#pragma once
// Error measures relative to the size of the data: percentage errors against
// the actual values or the mean size of actual and forecast, and the mean
// absolute error scaled by the in-sample error of a seasonal naive forecast.
#include "py/value.h"

namespace time_series {

// {mape, n}: 100 * mean |e_t / y_t|, in percent.
nuvo::PyResult mean_absolute_percentage_error(nuvo::PyValue y, nuvo::PyValue f);

// {smape, n}: 100 * mean 2 |y_t - f_t| / (|y_t| + |f_t|), from 0 to 200.
nuvo::PyResult symmetric_mape(nuvo::PyValue y, nuvo::PyValue f);

// {mase, mae, scale}: the forecasts' mean absolute error over the mean
// |x_t - x_(t-sp)| of the training data x.
nuvo::PyResult mean_absolute_scaled_error(nuvo::PyValue y_train, nuvo::PyValue y, nuvo::PyValue f,
                                          nuvo::PyValue sp);

}  // namespace time_series
