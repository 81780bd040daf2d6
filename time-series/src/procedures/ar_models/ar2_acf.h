#pragma once
// The theoretical autocorrelations of a stationary AR(2) process by the
// Yule-Walker recursion.
#include "py/value.h"

namespace time_series {

// {acf, rho1}: rho_1 = phi1 / (1 - phi2), rho_k = phi1 rho_{k-1} + phi2
// rho_{k-2} for k up to K (1 to 500, default 5). The process must be stationary.
nuvo::PyResult ar2_theoretical_acf(nuvo::PyValue phi1, nuvo::PyValue phi2, nuvo::PyValue K);

}  // namespace time_series
