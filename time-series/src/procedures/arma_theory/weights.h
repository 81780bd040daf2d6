#pragma once
// The psi weights of an ARMA(p, q) model and its theoretical autocovariances.
// Both take coefficient lists as check_arma returns them (finite floats, no
// trailing zeros, a stationary AR part); they validate nothing. Conventions
// and step counting as in lag_polynomials.h.
#include <cstddef>
#include <vector>

#include "py/value.h"

namespace time_series {

using nuvo::PyResult;
using nuvo::PyValue;

// fsum(coefficients[i-1] * past[at-i] for i = 1 .. min(at, len(coefficients))):
// the lagged part of a coefficient recursion at position `at` of `past`.
PyResult lagged_sum(const std::vector<PyValue>& coefficients, const std::vector<PyValue>& past, std::size_t at);

// [psi_0, ..., psi_n] with psi_0 = 1.0 and psi_j = v + fsum(phi_i * psi_(j-i)
// for i = 1 .. min(j, p)), v = theta_j when j <= len(theta) (a counted <=)
// else 0.0. n + 1 is a counted runtime sum converted to an index, so n must be
// an int; n < 1 gives [1.0].
PyResult psi_recursion(const PyValue& phi, const PyValue& theta, const PyValue& n);

// [gamma_0, ..., gamma_K] of the process with innovation variance sigma2 (a
// float) for an int K >= 1. With th = [1.0] + theta and psi_0 .. psi_q, the
// right-hand sides are c_k = sigma2 * fsum(th[j] * psi[j-k] for j = k .. q)
// for k = 0 .. max(p, q) + K + 1; gamma_0 .. gamma_p solve
// gamma_k - sum_i phi_i gamma_|k-i| = c_k (a (p+1) x (p+1) system built by
// A[k][k] += 1.0, then A[k][|k-i|] -= phi_i for i = 1 .. p), and later lags
// follow gamma_k = fsum(phi_i * gamma_(k-i)) + c_k. Passes on solve_linear's
// "the linear system is singular".
PyResult arma_autocov(const PyValue& phi, const PyValue& theta, const PyValue& sigma2, const PyValue& K);

}  // namespace time_series
