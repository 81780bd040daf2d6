#pragma once
// The infinite representations of an ARMA(p, q): the first K psi weights of
// its MA form and the first K pi weights of its AR form.
#include "py/value.h"

namespace time_series {

// {psi, psi1}: psi_1 .. psi_K (psi_0 = 1 left out); K from 1 to 500.
nuvo::PyResult psi_weights(nuvo::PyValue phi, nuvo::PyValue theta, nuvo::PyValue K);

// {pi, pi1}: pi_1 .. pi_K of x_t = sum pi_j x_(t-j) + e_t, the negated
// coefficients of phi(L) / theta(L); the MA part must be invertible.
nuvo::PyResult pi_weights(nuvo::PyValue phi, nuvo::PyValue theta, nuvo::PyValue K);

}  // namespace time_series
