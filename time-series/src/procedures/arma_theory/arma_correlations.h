#pragma once
// Theoretical autocorrelations and partial autocorrelations of ARMA and MA
// processes from their exact autocovariances (unit innovation variance).
#include "py/value.h"

namespace time_series {

// {acf, rho1}: rho_1 .. rho_K of a stationary ARMA(p, q); K from 1 to 200.
nuvo::PyResult arma_theoretical_acf(nuvo::PyValue phi, nuvo::PyValue theta, nuvo::PyValue K);

// {acf, rho1} of an MA(q); K None stands for one lag past the number of
// coefficients given (trailing zeros counted), else K from 1 to 200.
nuvo::PyResult ma_theoretical_acf(nuvo::PyValue theta, nuvo::PyValue K);

// {pacf, pacf1}: phi_11 .. phi_KK of a stationary ARMA(p, q) by the
// Durbin-Levinson recursion over its exact autocorrelations; K from 1 to 200.
nuvo::PyResult arma_theoretical_pacf(nuvo::PyValue phi, nuvo::PyValue theta, nuvo::PyValue K);

}  // namespace time_series
