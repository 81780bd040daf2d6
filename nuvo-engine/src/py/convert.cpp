/*
 * Answers whether a value counts as true and turns values into the numeric forms that arithmetic
 * works on. Each conversion picks its route by kind, and truth and float requests on extension
 * kinds go to the value's own box. Floats and small ints are answered by the inline to_float,
 * which passes other kinds on to to_float_slow. to_complex and exact_rational report failure as an
 * empty optional, the rest as a PyError.
 */
#include "py/convert.h"

#include <bit>
#include <cmath>

#include "py/bigint.h"
#include "py/extension.h"

namespace nuvo {

bool truthy(const PyValue& v) {
  switch (v.kind()) {
    case Kind::None: return false;
    case Kind::Bool: return v.as_bool();
    case Kind::Int: return v.as_int() != 0;
    // Answered without looking at the digits, which holds only while zero is kept as an Int.
    case Kind::BigInt: return true;
    // Both zeros are false; a NaN differs from 0.0 and so is true.
    case Kind::Float: return v.as_float() != 0.0;
    case Kind::Complex: return v.as_complex().re != 0.0 || v.as_complex().im != 0.0;
    case Kind::Fraction: return sgn(fraction_value(v)) != 0;
    case Kind::Str: return !str_text(v).empty();
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set: return seq_size(v) != 0;
    case Kind::Dict: return !dict_pairs(v).empty();
    default: return !is_extension(v) || extension_of(v).truthy();
  }
}

std::expected<std::int64_t, PyError> to_index(const PyValue& v) {
  if (v.is(Kind::Int) || v.is(Kind::Bool)) return v.as_int();
  if (v.is(Kind::BigInt)) return std::unexpected(unsupported("an integer beyond 64 bits"));
  return std::unexpected(type_error("an integer is required"));
}

std::expected<double, PyError> to_float_slow(const PyValue& v) {
  switch (v.kind()) {
    case Kind::Bool:
    case Kind::Int: return static_cast<double>(v.as_int());
    case Kind::Float: return v.as_float();
    case Kind::BigInt: {
      double d = bigint_to_double(bigint_value(v));
      // Too large for a double is an error here, not an infinity.
      if (std::isinf(d)) return std::unexpected(overflow_error());
      return d;
    }
    case Kind::Fraction: return ratio_to_double(fraction_value(v));
    default:
      if (is_extension(v)) return extension_of(v).to_float();
      return std::unexpected(type_error("a number is required"));
  }
}

std::optional<PyValue::ComplexParts> to_complex(const PyValue& v) {
  if (v.is(Kind::Complex)) return v.as_complex();
  switch (v.kind()) {
    case Kind::Expr:
    case Kind::Bool:
    case Kind::Int:
    case Kind::BigInt:
    case Kind::Float:
    case Kind::Fraction:
    case Kind::Mpf: {
      auto d = to_float(v);
      // The error is dropped: a BigInt past the float range gives nothing, just as a Str does.
      if (!d) return std::nullopt;
      return PyValue::ComplexParts{*d, 0.0};
    }
    default: return std::nullopt;
  }
}

std::optional<Rational> exact_rational(const PyValue& v) {
  switch (v.kind()) {
    case Kind::Bool:
    case Kind::Int: return Rational(to_bigint(v.as_int()));
    case Kind::BigInt: return Rational(bigint_value(v));
    case Kind::Fraction: return fraction_value(v);
    default: return std::nullopt;
  }
}

std::expected<Rational, PyError> fraction_from_float(double x) {
  // NaN and infinity must go first, since their exponent field, 0x7ff, would pass below for that
  // of an ordinary large number.
  if (std::isnan(x)) return std::unexpected(value_error("cannot convert NaN to integer ratio"));
  if (std::isinf(x)) return std::unexpected(overflow_error());
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto biased = static_cast<long>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  BigInteger num, den = 1;
  // Zero and subnormals have no implicit leading bit and stand for fraction * 2^-1074, written
  // here as 2 * fraction over 2^1075.
  if (biased == 0) {
    num = to_bigint(static_cast<std::int64_t>(2 * fraction));
    mpz_mul_2exp(den.get_mpz_t(), den.get_mpz_t(), 1075);
  } else {
    // The value is (2^52 + fraction) * 2^(biased - 1075). For 1.5, biased is 1023 and fraction
    // 2^51, giving (2^52 + 2^51) / 2^52, which is 3/2.
    num = to_bigint(static_cast<std::int64_t>(fraction + (std::uint64_t{1} << 52)));
    if (biased >= 1075)
      mpz_mul_2exp(num.get_mpz_t(), num.get_mpz_t(), static_cast<mp_bitcnt_t>(biased - 1075));
    else
      mpz_mul_2exp(den.get_mpz_t(), den.get_mpz_t(), static_cast<mp_bitcnt_t>(1075 - biased));
  }
  if (std::signbit(x)) num = -num;
  return make_ratio(std::move(num), std::move(den));
}

}  // namespace nuvo
