#pragma once
// Unit-root statistics: the t-ratio of the lagged level in the least-squares
// regression of the first differences on it, with p lagged differences and
// the deterministic terms named by `regression` ("n", "c" or "ct").
#include "pack/native_result.h"
#include "procedures/key_row.h"
#include "py/value.h"

namespace time_series {

// {tau, gamma, se, nobs} of the regression without lagged differences.
nuvo::PyResult dickey_fuller_test(nuvo::PyValue x, nuvo::PyValue regression);

// {tau, gamma, se, nobs} with 0 <= p <= 12 lagged differences, p at most
// n // 2 - (deterministic terms) - 1.
nuvo::PyResult augmented_dickey_fuller_test(nuvo::PyValue x, nuvo::PyValue p, nuvo::PyValue regression);

// Their rows' charges for the request's lags p and deterministic terms.
ListCharges dickey_fuller_charges(const KeyRow& row, const nuvo::NativeInputs& inputs);
ListCharges augmented_dickey_fuller_charges(const KeyRow& row, const nuvo::NativeInputs& inputs);

}  // namespace time_series
