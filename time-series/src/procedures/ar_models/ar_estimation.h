#pragma once
// AR(p) models estimated from a series: conditional least squares with a
// constant, and the Yule-Walker equations of the sample autocorrelations.
#include "pack/native_result.h"
#include "procedures/key_row.h"
#include "py/value.h"

namespace time_series {

// {const, phi, phi1, sigma2}: least squares of x_t on (1, x_{t-1}, ...,
// x_{t-p}) for t = p+1..n; sigma2 is the residual sum of squares over n - p.
// p from 1 to 10, and n - p > p + 2.
nuvo::PyResult ar_least_squares(nuvo::PyValue x, nuvo::PyValue p);

// Its row's charges for the request's order p.
ListCharges ar_least_squares_charges(const KeyRow& row, const nuvo::NativeInputs& inputs);

// {phi, phi1, sigma2}: the Yule-Walker coefficients of the sample
// autocorrelations (divisor n, mean removed), and c_0 times the variance
// ratio. At least 4 values, not constant, p from 1 to n - 2 (at most 10).
nuvo::PyResult ar_yule_walker(nuvo::PyValue x, nuvo::PyValue p);

}  // namespace time_series
