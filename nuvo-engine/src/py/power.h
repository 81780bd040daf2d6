#pragma once
// The operator **: exact powers of integers and Fractions within the runtime's
// size limits, float powers with CPython's special cases, complex powers.
// A power counts no work-budget step.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "py/value.h"

namespace nuvo {

PyResult py_pow(const PyValue& a, const PyValue& b);

// x ** y of two doubles: a float, or a complex for a negative base and a
// fractional exponent.
PyResult float_pow(double x, double y);
// float_pow(x[i], 2.0) for i = 0, 1, ... into out[i] (out as long as x), up
// to the first that overflows: the number of squares made, x.size() when
// none overflowed.
std::size_t float_squares(std::span<const double> x, std::span<double> out);
PyResult complex_pow(PyValue::ComplexParts a, PyValue::ComplexParts b);
// base ** e for e >= 0, refused when (bit length of |base| - 1) * e exceeds 2^22.
PyResult bigint_pow(const BigInteger& base, std::int64_t e);
// r ** n exactly, for |n| <= 100000.
std::expected<Rational, PyError> ratio_pow(Rational r, std::int64_t n);
std::expected<std::int64_t, PyError> big_to_exponent(const BigInteger& b);

}  // namespace nuvo
