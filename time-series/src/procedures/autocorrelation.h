#pragma once
// Means, autocovariances, sample autocorrelations and the Durbin-Levinson
// recursion, shared by the autocorrelation, ARMA and change-point procedures.
// Sums are exact (math.fsum); every product, difference and quotient is its
// own runtime operation, so results and work-budget steps follow the order
// written here. Nothing the caller holds is changed.
//
// The statistics that do not move with the level (autocovariances with their
// own mean, autocorrelations) are computed on the series in its frame
// (series_frame.h): on a high level or in a tiny or huge unit the plain
// arithmetic would lose their digits or underflow to a false "constant".
#include "procedures/framed_series.h"
#include "py/value.h"

namespace time_series {

using nuvo::PyResult;
using nuvo::PyValue;

// fsum(x) / len(x); an empty x is ZeroDivision.
PyResult series_mean(const PyValue& x);

// (1/n) * sum over t < n - k of (x[t] - m) * (x[t + k] - m), with the divisor
// n at every lag; m is `mean`, or the mean of x when `mean` is None (then
// computed in x's frame and scaled back by the unit squared). A lag of n or
// more gives 0.0.
PyResult sample_autocov(const PyValue& x, const PyValue& k, const PyValue& mean);

// [1.0, r_1, ..., r_K] with r_k = c_k / c_0 and one mean shared by all lags,
// in x's frame; a constant series (c_0 == 0) fails with "the series must not
// be constant".
PyResult sample_acf_list(const PyValue& x, const PyValue& K);

// From autocorrelations rho[1..p] (rho[0] is not read) to the tuple
// (phi, pacf, v): the AR(p) coefficients, the partial autocorrelations at
// lags 1..p and the innovation variance over the variance. A partial
// autocorrelation that is not strictly inside (-1, 1) fails with
// "the autocorrelations are not a valid (positive definite) sequence".
PyResult durbin_levinson(const PyValue& rho, const PyValue& p);

}  // namespace time_series
