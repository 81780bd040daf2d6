#pragma once
// Trend curves fitted by least squares in the time index t = 1..n and read
// off h periods past the last observation, at t = n + h.
#include "py/value.h"

namespace time_series {

// {slope, intercept, forecast, r_squared}: x on (1, t).
nuvo::PyResult linear_trend_forecast(nuvo::PyValue x, nuvo::PyValue h);

// {b0, b1, b2, forecast}: x on (1, t, t^2).
nuvo::PyResult quadratic_trend_forecast(nuvo::PyValue x, nuvo::PyValue h);

// {a, b, growth_rate, forecast}: ln x on (1, t), the curve a e^(b t); every
// output to 12 significant digits.
nuvo::PyResult exponential_trend_forecast(nuvo::PyValue x, nuvo::PyValue h);

}  // namespace time_series
