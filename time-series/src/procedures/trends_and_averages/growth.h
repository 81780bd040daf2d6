#pragma once
// Transformations and growth: seasonal and regular differences of a series,
// and the compound average growth rate between its first and last value.
#include "pack/native_result.h"
#include "procedures/key_row.h"
#include "py/value.h"

namespace time_series {

// {differenced, last, length}: D seasonal differences at lag s, then d
// regular ones. s is only read when D > 0.
nuvo::PyResult differencing(nuvo::PyValue x, nuvo::PyValue d, nuvo::PyValue D, nuvo::PyValue s);

// Its row's charges for the request's orders d and D.
ListCharges differencing_charges(const KeyRow& row, const nuvo::NativeInputs& inputs);

// {rate, rate_percent, total_growth, periods}: (x_n / x_1)^(1/(n-1)) - 1 and
// the related figures, the three rates to 12 significant digits.
nuvo::PyResult compound_average_growth_rate(nuvo::PyValue x);

}  // namespace time_series
