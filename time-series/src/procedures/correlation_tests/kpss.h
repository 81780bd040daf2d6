#pragma once
// The KPSS statistic of level ("c") or trend ("ct") stationarity: the squared
// partial sums of the residuals over n^2, divided by their long-run variance
// from a Bartlett window of nlags lags.
#include "pack/native_result.h"
#include "procedures/key_row.h"
#include "py/value.h"

namespace time_series {

// What its sentences call nlags.
inline constexpr char kKpssLags[] = "the number of lags";

// {kpss, long_run_variance} for 0 <= nlags < n.
nuvo::PyResult kpss_test(nuvo::PyValue x, nuvo::PyValue nlags, nuvo::PyValue regression);

// Its row's charges for the request's regression.
ListCharges kpss_charges(const KeyRow& row, const nuvo::NativeInputs& inputs);

}  // namespace time_series
