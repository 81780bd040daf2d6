#pragma once
// What a list of autocorrelations rho_1..rho_p implies through the
// Durbin-Levinson recursion: the AR(p) coefficients of the Yule-Walker
// equations, and the partial autocorrelations.
#include "py/value.h"

namespace time_series {

// What the sentences of the procedures on autocorrelations call their list rho.
inline constexpr char kAutocorrelations[] = "the autocorrelations";

// {phi, phi1, variance_ratio}: the Yule-Walker coefficients and sigma^2 / gamma_0.
nuvo::PyResult yule_walker_from_autocorrelations(nuvo::PyValue rho);

// {pacf, last}: the partial autocorrelations at lags 1..p and the one at lag p.
nuvo::PyResult partial_autocorrelations_from_autocorrelations(nuvo::PyValue rho);

}  // namespace time_series
