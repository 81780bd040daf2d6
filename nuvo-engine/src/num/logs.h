#pragma once
// Logarithms and the real Lambert W function with prescribed algorithms
// of our own, shared by the formula evaluator and the value
// runtime's math module so that both print the same digits.
#include <expected>
#include <string>

namespace nuvo {

// Base-10 logarithm: k * log10(2) (split in a high and a low part) plus
// ln(m) * log10(e), with x = m * 2^k. Not the platform's log10: the digits are
// those of this algorithm. 0 gives -inf, negative NaN, inf and NaN themselves.
double log10_f64(double x);

// fdlibm's log1p: ln(1 + x) without forming 1 + x for small x. -1 gives -inf,
// x < -1 and NaN give NaN, +inf gives +inf.
double log1p_f64(double x);

// The real Lambert W function: the principal branch W0 (lower = false) or the
// lower branch W-1 (lower = true), or one of the error texts "LambertW of NaN",
// "LambertW below -1/e has no real value", "the lower branch of LambertW is
// real only for -1/e <= x < 0" and "LambertW did not converge".
std::expected<double, std::string> lambert_w(double x, bool lower);

}  // namespace nuvo
