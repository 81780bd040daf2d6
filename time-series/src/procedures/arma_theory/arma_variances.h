#pragma once
// Second moments of an ARMA(p, q) with known parameters: the process variance
// with its lag-1 autocovariance, and the variance of an h-step forecast error.
#include "py/value.h"

namespace time_series {

// {gamma0, gamma1} for innovation variance sigma2 > 0.
nuvo::PyResult arma_variance(nuvo::PyValue phi, nuvo::PyValue theta, nuvo::PyValue sigma2);

// {variance, sd}: sigma2 * fsum(psi_j^2 for j < h) and its square root; h
// from 1 to 1000. The MA part need not be invertible.
nuvo::PyResult forecast_error_variance(nuvo::PyValue phi, nuvo::PyValue theta, nuvo::PyValue sigma2,
                                       nuvo::PyValue h);

}  // namespace time_series
