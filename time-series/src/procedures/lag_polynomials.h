#pragma once
// The root tests of ARMA lag polynomials and the validation of the AR and MA
// coefficient lists that every ARMA procedure runs first.
//
// Convention: x_t = phi_1 x_(t-1) + ... + phi_p x_(t-p) + e_t + theta_1 e_(t-1)
// + ... + theta_q e_(t-q) (plus signs in the MA part). The AR polynomial is
// 1 - phi_1 z - ... - phi_p z^p, the MA polynomial 1 + theta_1 z + ... +
// theta_q z^q. A coefficient list starts at lag 1.
//
// Work-budget steps: each +, -, *, / and each < or <= below is a runtime
// operation and counts one step; abs, unary minus, == and subscripts count none.
#include "py/value.h"

namespace time_series {

using nuvo::PyResult;
using nuvo::PyValue;

// True (a bool value) when every root of 1 - c_1 z - ... - c_p z^p lies
// strictly outside the unit circle, for any iterable of numbers c_1..c_p;
// an empty list is true. The MA polynomial is tested on the negated thetas.
// Step-down recursion on a copy: for k = p .. 1, kappa = a[k-1] (stop at once
// when 1 <= abs(kappa)), then a[j] = (a[j] + kappa * a[k-2-j]) / (1 - kappa *
// kappa) for j < k - 1. The answer then tests abs(kappa) < 1 for the kappas
// met, in order, up to the first that fails. No tolerance: a root on the
// circle is not stationary. Errors only from the runtime (a non-number item).
PyResult is_stationary_poly(const PyValue& coefficients);

// The tuple (phi, theta) of new float lists without trailing zeros (their
// lengths are the orders p and q; [0] becomes []). Refusals, first one wins:
// "the AR coefficients must contain finite numbers only", the same for "the
// MA coefficients", "the AR part must be stationary (every root outside the
// unit circle)" and, only when `require_invertible`, "the MA part must be
// invertible (every root outside the unit circle)". The root tests run on the
// untrimmed lists. The caller's lists are not changed.
PyResult check_arma(const PyValue& phi, const PyValue& theta, bool require_invertible);

}  // namespace time_series
