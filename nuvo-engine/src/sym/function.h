#pragma once
// Canonical function applications: the only builder of Function nodes, deciding
// what it can exactly (special values, parity, inverse pairs).
#include <optional>

#include "sym/expr.h"

namespace nuvo {

Expr apply_function(ExprFunction kind, Expr argument);
// The sine of q*pi when it is one of the exact values 0, 1/2, sqrt(2)/2,
// sqrt(3)/2, 1 (with a sign).
std::optional<Expr> exact_sine(const Rational& q);
bool reads_negative(const Expr& x);
std::optional<Expr> negated_form(const Expr& x);

}  // namespace nuvo
