#pragma once
// Integer promotion and exact-number conversions: every integer made through
// big-integer arithmetic comes back to the inline int kind when it fits.
#include <cstdint>
#include <expected>
#include <string>

#include "py/value.h"

namespace nuvo {

// The int value when `b` lies in the signed 64-bit range, else a big int value.
PyValue normalize_int(BigInteger b);
BigInteger bigint_add_int(const BigInteger& b, std::int64_t n);
BigInteger bigint_mul_int(const BigInteger& b, std::int64_t n);
// Refuses results beyond 2^22 bits, otherwise normalises.
PyResult check_int_size(BigInteger b);

inline BigInteger to_bigint(std::int64_t n) {
  BigInteger b;
  mpz_set_si(b.get_mpz_t(), n);
  return b;
}
// The value as int64 when it fits.
bool bigint_fits_int64(const BigInteger& b);
std::int64_t bigint_to_int64(const BigInteger& b);  // caller checked that it fits

// (mantissa + a sticky fraction) * 2^exponent rounded once to the nearest double,
// ties to even; gives infinity when the rounded magnitude reaches 2^1024.
double round_to_double(const BigInteger& magnitude, bool sticky, long exponent);
// Nearest double of an integer; infinity when out of range.
double bigint_to_double(const BigInteger& b);
// numerator / denominator correctly rounded (zeros, subnormals and infinities included).
double ratio_to_double(const Rational& r);

// The integer equal to an integral, finite double (callers never pass NaN or an
// infinity): an int in the 64-bit range, else a big int built exactly.
PyValue float_to_int(double x);

// Decimal text under CPython's 4300-digit limit.
std::expected<std::string, PyError> bigint_to_decimal(const BigInteger& b);

}  // namespace nuvo
