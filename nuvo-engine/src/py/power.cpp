#include "py/power.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "num/error_free.h"
#include "py/arith.h"
#include "py/bigint.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/extension.h"

namespace nuvo {

namespace {

using Parts = PyValue::ComplexParts;

constexpr long kMaxPowerBits = 4194304;  // 2^22
constexpr std::int64_t kMaxExactExponent = 100000;
constexpr std::int64_t kMaxIntExponent = std::int64_t{1} << 32;

PyError beyond_64_bits() { return unsupported("an integer beyond 64 bits"); }

// Into `square`, x * x where it is provably the double std::pow(x, 2.0)
// gives, else NaN; on a double or on a vector of them (Bits: the same lanes
// as unsigned integers), lane by lane (a vector goes out by reference, which
// holds in any target's registers). The C library's pow is within 0.54 ULP of the
// exact power (the bound of its own error analysis). Where the exact square
// lies within 7/16 ULP of the rounded product, every other double is at least
// 9/16 ULP from it, so pow gives that product. A product that is a power of
// two is left to pow (the gap below it is half the ULP), and so are
// magnitudes where the exact error term (Dekker's product, split at 2^27 + 1)
// could overflow or underflow. +-0 and 1 square to +0 and 1 exactly by pow's
// own special cases.
template <class T, class Bits>
[[gnu::always_inline]] inline void proven_square(const T& x, T& square) {
  constexpr std::uint64_t kExponent = 0x7ff0000000000000;
  constexpr std::uint64_t kFraction = 0x000fffffffffffff;
  constexpr std::uint64_t kMagnitude = 0x7fffffffffffffff;
  const T p = x * x;
  const auto [hi, lo] = split(x);
  const T error = ((hi * hi - p) + 2.0 * hi * lo) + lo * lo;
  const auto bits = __builtin_bit_cast(Bits, p);
  const T ulp = __builtin_bit_cast(T, (bits & kExponent) - (std::uint64_t{52} << 52));
  // Magnitudes by clearing the sign bit, the same in every lane type.
  const T size = __builtin_bit_cast(T, __builtin_bit_cast(Bits, x) & kMagnitude);
  const T error_size = __builtin_bit_cast(T, __builtin_bit_cast(Bits, error) & kMagnitude);
  // Tested without branches, so that the lanes of a vector run together.
  const auto near = (size > 0x1p-400) & (size < 0x1p400) & ((bits & kFraction) != 0) & (error_size <= 0.4375 * ulp);
  const auto proven = near | (size == 0.0) | (x == 1.0);
  square = proven ? p : std::numeric_limits<double>::quiet_NaN() + T{};
}

// x ** y through the C library's pow, with the runtime's special cases.
PyResult library_pow(double x, double y) {
  if (y == 0.0) return make_float(1.0);
  if (std::isnan(x)) return make_float(x);
  if (std::isnan(y)) return make_float(x == 1.0 ? 1.0 : y);
  if (std::isfinite(y)) {
    if (x == 0.0 && y < 0.0) return std::unexpected(zero_division());
    if (x < 0.0 && std::trunc(y) != y) return complex_pow({x, 0.0}, {y, 0.0});
  }
  // The compiler may not see the exponent: it turns pow(x, 2.0) into x * x,
  // which is not always the double pow gives.
  asm("" : "+m"(y));
  const double r = std::pow(x, y);
  if (std::isfinite(x) && std::isfinite(y) && std::isinf(r)) return std::unexpected(overflow_error());
  return make_float(r);
}

bool is_integer(const PyValue& v) {
  return v.is(Kind::Bool) || v.is(Kind::Int) || v.is(Kind::BigInt);
}
bool is_real(const PyValue& v) { return is_integer(v) || v.is(Kind::Float); }

PyResult reals_pow(const PyValue& a, const PyValue& b) {
  NUVO_TRY(x, to_float(a));
  NUVO_TRY(y, to_float(b));
  return float_pow(x, y);
}

// Two small ints: repeated squaring in 64 bits, exact big ints once that overflows.
PyResult int_pow(std::int64_t x, std::int64_t y) {
  if (y < 0) {
    if (x == 0) return std::unexpected(zero_division());
    return float_pow(static_cast<double>(x), static_cast<double>(y));
  }
  if (x == -1) return make_int(y % 2 == 0 ? 1 : -1);
  if (x == 0) return make_int(y == 0 ? 1 : 0);
  if (x == 1) return make_int(1);
  if (y >= kMaxIntExponent) return std::unexpected(beyond_64_bits());
  std::int64_t result = 1;
  std::int64_t square = x;
  for (std::int64_t e = y;;) {
    if ((e & 1) != 0 && __builtin_mul_overflow(result, square, &result))
      return bigint_pow(to_bigint(x), y);
    e >>= 1;
    if (e == 0) break;
    if (__builtin_mul_overflow(square, square, &square)) return bigint_pow(to_bigint(x), y);
  }
  return make_int(result);
}

// One operand a big int, both integers.
PyResult big_pow(const PyValue& a, const PyValue& b, const BigInteger& x, const BigInteger& y) {
  if (sgn(y) < 0) return reals_pow(a, b);
  if (sgn(x) == 0) return make_int(0);
  if (x == 1) return make_int(1);
  if (x == -1) return make_int(mpz_odd_p(y.get_mpz_t()) ? -1 : 1);
  if (!bigint_fits_int64(y)) return std::unexpected(beyond_64_bits());
  return bigint_pow(x, bigint_to_int64(y));
}

// The integral exponent of a Fraction power: a bool or int, or a Fraction
// whose denominator is 1. Nothing for any other exponent.
std::expected<std::optional<std::int64_t>, PyError> integral_exponent(const PyValue& b) {
  if (b.is(Kind::Bool) || b.is(Kind::Int)) return std::optional(b.as_int());
  if (b.is(Kind::Fraction) && fraction_value(b).get_den() == 1) {
    NUVO_TRY(n, big_to_exponent(fraction_value(b).get_num()));
    return std::optional(n);
  }
  return std::optional<std::int64_t>();
}

PyResult exact_ratio_pow(const Rational& r, std::int64_t n) {
  NUVO_TRY(power, ratio_pow(r, n));
  return make_fraction(std::move(power));
}

// Either operand a Fraction, neither a complex.
PyResult fraction_pow(const PyValue& a, const PyValue& b) {
  NUVO_TRY(exponent, integral_exponent(b));
  if (!exponent) {
    if (is_real(a) || a.is(Kind::Fraction)) return reals_pow(a, b);
    return std::unexpected(unsupported_operand("**"));
  }
  const std::int64_t n = *exponent;
  if (is_integer(a)) {
    if (n >= 0) return py_pow(a, make_int(n));
    return exact_ratio_pow(*exact_rational(a), n);
  }
  if (a.is(Kind::Float)) return reals_pow(a, b);
  if (a.is(Kind::Fraction)) return exact_ratio_pow(fraction_value(a), n);
  return std::unexpected(unsupported_operand("**"));
}

Parts complex_prod(Parts x, Parts y) {
  return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}

Parts complex_powu(Parts x, std::int64_t n) {
  Parts result{1.0, 0.0};
  Parts square = x;
  while (n > 0) {
    if ((n & 1) != 0) result = complex_prod(result, square);
    n >>= 1;
    if (n > 0) square = complex_prod(square, square);
  }
  return result;
}

std::expected<Parts, PyError> complex_power_parts(Parts a, Parts b) {
  if (b.im == 0.0 && b.re == std::floor(b.re) && std::fabs(b.re) <= 100.0) {
    const auto n = static_cast<std::int64_t>(b.re);
    if (n > 0) return complex_powu(a, n);
    return complex_quot({1.0, 0.0}, complex_powu(a, -n));
  }
  if (b.re == 0.0 && b.im == 0.0) return Parts{1.0, 0.0};
  if (a.re == 0.0 && a.im == 0.0) {
    if (b.re < 0.0 || b.im != 0.0) return std::unexpected(zero_division());  // a NaN b.im too
    return Parts{0.0, 0.0};
  }
  const double vabs = std::hypot(a.re, a.im);
  double len = std::pow(vabs, b.re);
  const double at = std::atan2(a.im, a.re);
  double phase = at * b.re;
  if (b.im != 0.0) {
    len /= std::exp(at * b.im);
    phase += b.im * std::log(vabs);
  }
  return Parts{len * std::cos(phase), len * std::sin(phase)};
}

bool is_finite(Parts z) { return std::isfinite(z.re) && std::isfinite(z.im); }

}  // namespace

PyResult py_pow(const PyValue& a, const PyValue& b) {
  if (a.is(Kind::Float) && b.is(Kind::Float)) return float_pow(a.as_float(), b.as_float());
  // A float to an int power, as the general real rule would do it.
  if (a.is(Kind::Float) && b.is(Kind::Int))
    return float_pow(a.as_float(), static_cast<double>(b.as_int()));
  if (auto result = extension_binop(a, b, "**")) return std::move(*result);
  if (auto parts = complex_pair(a, b)) return complex_pow(parts->first, parts->second);
  if (a.is(Kind::Fraction) || b.is(Kind::Fraction)) return fraction_pow(a, b);
  if (auto ints = int_pair(a, b)) return int_pow(ints->first, ints->second);
  if (auto bigs = big_int_pair(a, b)) return big_pow(a, b, bigs->first, bigs->second);
  if (is_real(a) && is_real(b)) return reals_pow(a, b);
  return std::unexpected(unsupported_operand("**"));
}

PyResult float_pow(double x, double y) {
  if (y == 2.0) {
    double square;
    proven_square<double, std::uint64_t>(x, square);
    if (square == square) return make_float(square);
  }
  return library_pow(x, y);
}

namespace {

using Quad = double __attribute__((vector_size(32)));
using QuadBits = std::uint64_t __attribute__((vector_size(32)));
constexpr std::size_t kLanes = sizeof(Quad) / sizeof(double);

// The proven squares of `lanes` values (at most four; the rest padded with
// 0.0, whose square is proven) into out; unproven is set in a lane that
// holds an unproven one.
[[gnu::always_inline]] inline void square_lanes(const double* x, double* out, std::size_t lanes, Quad& unproven) {
  Quad values{};
  std::memcpy(&values, x, lanes * sizeof(double));
  Quad squares;
  proven_square<Quad, QuadBits>(values, squares);
  std::memcpy(out, &squares, lanes * sizeof(double));
  unproven = squares != squares ? 1.0 + Quad{} : unproven;
}

// The proven squares into out, NaN where pow must decide; whether there is
// none. Four lanes at a time, built for AVX2 too where the processor has it.
__attribute__((target_clones("avx2", "default"))) bool proven_squares(std::span<const double> x,
                                                                      std::span<double> out) {
  Quad unproven{};
  std::size_t i = 0;
  for (; i + kLanes <= x.size(); i += kLanes) square_lanes(x.data() + i, out.data() + i, kLanes, unproven);
  if (i < x.size()) square_lanes(x.data() + i, out.data() + i, x.size() - i, unproven);
  return unproven[0] + unproven[1] + unproven[2] + unproven[3] == 0.0;
}

}  // namespace

std::size_t float_squares(std::span<const double> x, std::span<double> out) {
  if (proven_squares(x, out)) return x.size();
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (out[i] == out[i]) continue;
    const PyResult square = library_pow(x[i], 2.0);
    if (!square) return i;  // only an overflow fails
    out[i] = square->as_float();
  }
  return x.size();
}

PyResult complex_pow(Parts a, Parts b) {
  NUVO_TRY(r, complex_power_parts(a, b));
  if (is_finite(a) && is_finite(b) && !is_finite(r)) return std::unexpected(overflow_error());
  return make_complex(r.re, r.im);
}

PyResult bigint_pow(const BigInteger& base, std::int64_t e) {
  const auto bits = static_cast<long>(mpz_sizeinbase(base.get_mpz_t(), 2));
  // (bits - 1) * e > 2^22, without forming the product.
  if (bits > 1 && e > kMaxPowerBits / (bits - 1)) return std::unexpected(beyond_64_bits());
  BigInteger r;
  mpz_pow_ui(r.get_mpz_t(), base.get_mpz_t(), static_cast<unsigned long>(e));
  return normalize_int(std::move(r));
}

std::expected<Rational, PyError> ratio_pow(Rational r, std::int64_t n) {
  if (n < -kMaxExactExponent || n > kMaxExactExponent)
    return std::unexpected(unsupported("an exact power beyond 100000"));
  if (n < 0) {
    if (sgn(r) == 0) return std::unexpected(zero_division());
    mpq_inv(r.get_mpq_t(), r.get_mpq_t());
    n = -n;
  }
  // The powers of a reduced ratio are reduced again; the denominator stays positive.
  Rational power;
  const auto e = static_cast<unsigned long>(n);
  mpz_pow_ui(power.get_num_mpz_t(), r.get_num_mpz_t(), e);
  mpz_pow_ui(power.get_den_mpz_t(), r.get_den_mpz_t(), e);
  return power;
}

std::expected<std::int64_t, PyError> big_to_exponent(const BigInteger& b) {
  if (!bigint_fits_int64(b)) return std::unexpected(beyond_64_bits());
  return bigint_to_int64(b);
}

}  // namespace nuvo
