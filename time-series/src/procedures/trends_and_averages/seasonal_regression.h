#pragma once
// A linear trend plus one additive effect per season, fitted by least squares
// on (1, t, D_2, ..., D_m) with season 1 as the baseline.
#include "pack/native_result.h"
#include "procedures/key_row.h"
#include "py/value.h"

namespace time_series {

// {forecast, intercept, slope, season_effects}: the fitted value at t = n + h
// with the effect of that period's season; x_1 lies in season 1.
nuvo::PyResult trend_seasonal_regression(nuvo::PyValue x, nuvo::PyValue m, nuvo::PyValue h);

// Its row's charges for the request's season length m.
ListCharges trend_seasonal_charges(const KeyRow& row, const nuvo::NativeInputs& inputs);

}  // namespace time_series
