#pragma once
// Canonical powers: the only builder of Pow nodes, with exact powers and roots
// of rational numbers.
#include <optional>
#include <utility>

#include "sym/expr.h"

namespace nuvo {

Expr make_power(Expr base, Expr exponent);
// The exact value of base**exponent, or nothing when it stays a power.
std::optional<Expr> rational_power(const Rational& base, const Rational& exponent);
// (r, s) with n = r**q * s, r as large as the search finds; n >= 1.
std::pair<BigInteger, BigInteger> extract_root_power(const BigInteger& n, unsigned long q);

}  // namespace nuvo
