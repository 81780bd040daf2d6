#pragma once
// Second-order lag polynomials: whether an AR(2) process is stationary and an
// MA(2) process invertible, read off the largest modulus of the inverse roots.
#include <string_view>

#include "py/value.h"

namespace time_series {

// The roots of z^2 + p z + q by the quadratic formula: the tuple (largest
// modulus, "real" or "complex"). A zero discriminant counts as real. When
// p * p or 4 * q leaves the float range the roots are found from the
// coefficients scaled by powers of two; refuses with `too_large` only when
// the modulus itself does.
nuvo::PyResult quadratic_root_modulus(const nuvo::PyValue& p, const nuvo::PyValue& q, std::string_view too_large);

// {stationary, max_modulus, roots} of x_t = phi1 x_{t-1} + phi2 x_{t-2} + e_t,
// from the roots of z^2 - phi1 z - phi2; a unit root is not stationary.
nuvo::PyResult ar2_stationarity(nuvo::PyValue phi1, nuvo::PyValue phi2);

// {invertible, max_modulus, roots} of x_t = e_t + theta1 e_{t-1} + theta2 e_{t-2},
// from the roots of z^2 + theta1 z + theta2; a unit root is not invertible.
nuvo::PyResult ma2_invertibility(nuvo::PyValue theta1, nuvo::PyValue theta2);

}  // namespace time_series
