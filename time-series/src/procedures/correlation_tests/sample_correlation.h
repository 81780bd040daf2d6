#pragma once
// The serial dependence of one series at a lag k: the sample autocovariance,
// the sample autocorrelation and the sample partial autocorrelation, all with
// the mean of the whole series and the divisor n at every lag.
#include "py/value.h"

namespace time_series {

// {acov, gamma0}: c_k and c_0 for 0 <= k <= n - 1; a constant series gives 0.0.
nuvo::PyResult sample_autocovariance(nuvo::PyValue x, nuvo::PyValue k);

// {acf, acf_list}: r_k and r_1 .. r_k for 1 <= k <= n - 1.
nuvo::PyResult sample_autocorrelation(nuvo::PyValue x, nuvo::PyValue k);

// {pacf, pacf_list}: phi_kk and phi_11 .. phi_kk by Durbin-Levinson, for
// 1 <= k < n // 2.
nuvo::PyResult sample_partial_autocorrelation(nuvo::PyValue x, nuvo::PyValue k);

}  // namespace time_series
