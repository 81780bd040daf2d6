#pragma once
// A linear trend plus one additive effect per season, fitted by least squares
// on (1, t, D_2, ..., D_m) with season 1 as the baseline.
#include "py/value.h"

namespace time_series {

// {forecast, intercept, slope, season_effects}: the fitted value at t = n + h
// with the effect of that period's season; x_1 lies in season 1.
nuvo::PyResult trend_seasonal_regression(nuvo::PyValue x, nuvo::PyValue m, nuvo::PyValue h);

}  // namespace time_series
