#include "py/bigint.h"

#include <cmath>
#include <limits>

namespace nuvo {

namespace {

constexpr long kMaxIntBits = 4194304;  // 2^22
constexpr std::size_t kMaxDecimalDigits = 4300;

}  // namespace

bool bigint_fits_int64(const BigInteger& b) {
  // mpz_fits_slong_p is exact on LP64, where long is 64 bits.
  static_assert(sizeof(long) == sizeof(std::int64_t));
  return mpz_fits_slong_p(b.get_mpz_t()) != 0;
}

std::int64_t bigint_to_int64(const BigInteger& b) { return mpz_get_si(b.get_mpz_t()); }

PyValue normalize_int(BigInteger b) {
  if (bigint_fits_int64(b)) return make_int(bigint_to_int64(b));
  return PyValue::boxed(Kind::BigInt, new BigIntBox(std::move(b)));
}

BigInteger bigint_add_int(const BigInteger& b, std::int64_t n) {
  BigInteger r;
  if (n >= 0)
    mpz_add_ui(r.get_mpz_t(), b.get_mpz_t(), static_cast<unsigned long>(n));
  else
    mpz_sub_ui(r.get_mpz_t(), b.get_mpz_t(), 0UL - static_cast<unsigned long>(n));
  return r;
}

BigInteger bigint_mul_int(const BigInteger& b, std::int64_t n) {
  BigInteger r;
  mpz_mul_si(r.get_mpz_t(), b.get_mpz_t(), n);
  return r;
}

PyResult check_int_size(BigInteger b) {
  if (static_cast<long>(mpz_sizeinbase(b.get_mpz_t(), 2)) > kMaxIntBits && sgn(b) != 0)
    return std::unexpected(unsupported("an integer beyond 64 bits"));
  return normalize_int(std::move(b));
}

double round_to_double(const BigInteger& magnitude, bool sticky, long exponent) {
  if (sgn(magnitude) == 0) return 0.0;
  const mpz_srcptr m = magnitude.get_mpz_t();
  const long length = static_cast<long>(mpz_sizeinbase(m, 2));
  const long top = length - 1 + exponent;  // binary exponent of the leading bit
  if (top >= 1024) return std::numeric_limits<double>::infinity();
  // Bits kept: 53, fewer for subnormal results (possibly none at all).
  const long keep = top >= -1022 ? 53 : 53 - (-1022 - top);
  const long drop = length - keep;
  if (drop <= 0) {
    // Exact: fits in the kept bits.
    return std::ldexp(mpz_get_d(m), static_cast<int>(exponent));
  }
  BigInteger kept;
  mpz_tdiv_q_2exp(kept.get_mpz_t(), m, static_cast<mp_bitcnt_t>(drop));
  const bool round_bit = mpz_tstbit(m, static_cast<mp_bitcnt_t>(drop - 1)) != 0;
  const bool lower_bits =
      sticky || (drop >= 2 && mpz_scan1(m, 0) < static_cast<mp_bitcnt_t>(drop - 1));
  if (round_bit && (lower_bits || mpz_odd_p(kept.get_mpz_t()))) kept += 1;
  // kept has at most 54 bits, so converting it is exact; ldexp scales exactly or overflows.
  return std::ldexp(mpz_get_d(kept.get_mpz_t()), static_cast<int>(exponent + drop));
}

double bigint_to_double(const BigInteger& b) {
  BigInteger magnitude = abs(b);
  double d = round_to_double(magnitude, false, 0);
  return sgn(b) < 0 ? -d : d;
}

double ratio_to_double(const Rational& r) {
  const BigInteger& den = r.get_den();
  BigInteger num = abs(r.get_num());
  if (sgn(num) == 0) return 0.0;
  // Scale so that the integer quotient carries at least 55 significant bits.
  const long spread = static_cast<long>(mpz_sizeinbase(num.get_mpz_t(), 2)) -
                      static_cast<long>(mpz_sizeinbase(den.get_mpz_t(), 2));
  const long shift = spread < 55 ? 55 - spread : 0;
  mpz_mul_2exp(num.get_mpz_t(), num.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
  BigInteger quotient, remainder;
  mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  double d = round_to_double(quotient, sgn(remainder) != 0, -shift);
  return sgn(r) < 0 ? -d : d;
}

PyValue float_to_int(double x) {
  // Every double of magnitude below 2^63 converts exactly; -2^63 does too.
  if (x >= -0x1p63 && x < 0x1p63) return make_int(static_cast<std::int64_t>(x));
  BigInteger b;
  mpz_set_d(b.get_mpz_t(), x);  // exact for an integral double
  return normalize_int(std::move(b));
}

std::expected<std::string, PyError> bigint_to_decimal(const BigInteger& b) {
  // Up to 14284 bits always fits in 4300 digits; beyond 14288 bits never does.
  const std::size_t bits = mpz_sizeinbase(b.get_mpz_t(), 2);
  auto refuse = [] {
    return std::unexpected(value_error(
        "Exceeds the limit (4300 digits) for integer string conversion; "
        "use sys.set_int_max_str_digits() to increase the limit"));
  };
  if (bits > 14288) return refuse();
  std::string text = b.get_str(10);
  const std::size_t digits = text.size() - (sgn(b) < 0 ? 1 : 0);
  if (bits > 14284 && digits > kMaxDecimalDigits) return refuse();
  return text;
}

}  // namespace nuvo
