#pragma once
// Forecasts of autoregressions with known coefficients, future shocks set to
// 0: AR(p) with a constant on the levels, and ARIMA(p,1,0) without drift on
// the first differences. phi[0] always meets the latest value.
#include "py/value.h"

namespace time_series {

// {forecasts, forecast}: steps 1..h of c + sum_i phi_i x_{t-i}, observed
// values where the series has them and forecasts beyond; h from 1 to 500.
nuvo::PyResult ar_forecast(nuvo::PyValue x, nuvo::PyValue phi, nuvo::PyValue c, nuvo::PyValue h);

// {forecasts, forecast}: the levels for steps 1..h, each the previous level
// plus the AR(p) forecast of the next difference; the AR part must be
// stationary and the series at least p + 2 long; h from 1 to 500.
nuvo::PyResult arima_p10_forecast(nuvo::PyValue x, nuvo::PyValue phi, nuvo::PyValue h);

}  // namespace time_series
