#pragma once
// Closed forms of two small models: the autocorrelations of an ARMA(1,1) and
// the partial autocorrelations of an MA(1), each from its scalar coefficients.
#include "py/value.h"

namespace time_series {

// {acf, rho1}: rho_1 = (1 + phi theta)(phi + theta) / (1 + 2 phi theta +
// theta^2), then rho_k = phi rho_(k-1); |phi| < 1, K from 1 to 200.
nuvo::PyResult arma11_theoretical_acf(nuvo::PyValue phi, nuvo::PyValue theta, nuvo::PyValue K);

// {pacf, pacf1}: phi_kk = -(-theta)^k (1 - theta^2) / (1 - theta^(2(k+1))),
// each rounded to 12 significant digits; |theta| != 1, K from 1 to 500.
nuvo::PyResult ma1_theoretical_pacf(nuvo::PyValue theta, nuvo::PyValue K);

}  // namespace time_series
