#include "py/power.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "num/quad.h"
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
// holds in any target's registers), the square's error by Error. The C
// library's pow is within 0.54 ULP of the exact power (the bound of its own
// error analysis). Where the exact square lies within 7/16 ULP of the
// rounded product, every other double is at least 9/16 ULP from it, so pow
// gives that product. A product that is a power of two is left to pow (the
// gap below it is half the ULP), and so are magnitudes where the exact error
// term could overflow or underflow. +-0 and 1 square to +0 and 1 exactly by
// pow's own special cases.
template <class T, class Bits, class Error = SplitSquareError>
[[gnu::always_inline]] inline void proven_square(const T& x, T& square) {
  constexpr std::uint64_t kExponent = 0x7ff0000000000000;
  constexpr std::uint64_t kFraction = 0x000fffffffffffff;
  constexpr std::uint64_t kMagnitude = 0x7fffffffffffffff;
  const T p = x * x;
  T error;
  Error::of(x, p, error);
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

// The C library's pow. The compiler may not see the exponent: it turns
// pow(x, 2.0) into x * x, which is not always the double pow gives.
double c_library_pow(double x, double y) {
  asm("" : "+m"(y));
  return std::pow(x, y);
}

// x ** 2.0 through the C library's pow, with the runtime's special cases for
// that exponent: a NaN is itself, and a finite x whose square passes the
// float range overflows (nothing). As the runtime does for a negative base
// and an integral exponent, pow squares |x| (an even power has no sign),
// which also keeps pow's branches on one path whatever the signs.
std::optional<double> library_square(double x) {
  if (std::isnan(x)) return x;
  const double square = c_library_pow(std::fabs(x), 2.0);
  if (std::isfinite(x) && std::isinf(square)) return std::nullopt;
  return square;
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
  const double r = c_library_pow(x, y);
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
  if (y != 2.0) return library_pow(x, y);
  double proven;
  proven_square<double, std::uint64_t>(x, proven);
  if (proven == proven) return make_float(proven);
  const std::optional<double> square = library_square(x);
  if (!square) return std::unexpected(overflow_error());
  return make_float(*square);
}

namespace {

constexpr std::size_t kLanes = sizeof(Quad) / sizeof(double);

// A bit for each of up to 64 values, set where pow must decide the square.
using LeftToPow = std::uint64_t;
constexpr std::size_t kBitsPerWord = 64;

// The lanes' operations in any build: the square's error by Dekker's
// product, and the lanes that hold a NaN as bits (lane k as 2^k).
struct SplitLanes : SplitSquareError {
  [[gnu::always_inline]] static LeftToPow nan_bits(const Quad& v) {
    const QuadBits nan = v != v;
    return (nan[0] & 1) | (nan[1] & 2) | (nan[2] & 4) | (nan[3] & 8);
  }
};

// The same by one instruction each, inlined into code built for them: the
// error by a fused multiply-add, exact wherever Dekker's is, so every
// decision is the same.
struct FusedLanes : FusedSquareError {
  [[gnu::target("avx2,fma")]] static LeftToPow nan_bits(const Quad& v) {
    return static_cast<LeftToPow>(_mm256_movemask_pd(_mm256_cmp_pd(v, v, _CMP_UNORD_Q)));
  }
};

// The proven squares of `lanes` values (at most four; the rest padded with
// 0.0, whose square is proven) into out; the bits of those left to pow.
template <class Lanes>
[[gnu::always_inline]] inline LeftToPow square_lanes(const double* x, double* out, std::size_t lanes) {
  Quad values{};
  std::memcpy(&values, x, lanes * sizeof(double));
  Quad squares;
  proven_square<Quad, QuadBits, Lanes>(values, squares);
  std::memcpy(out, &squares, lanes * sizeof(double));
  return Lanes::nan_bits(squares);
}

// The proven squares into out, NaN where pow must decide, and those places'
// bits into left (a word for every 64 values); whether pow decides none.
// Four lanes at a time.
template <class Lanes>
[[gnu::always_inline]] inline bool proven_squares_by(std::span<const double> x, std::span<double> out,
                                                    std::span<LeftToPow> left) {
  LeftToPow any = 0;
  for (std::size_t word = 0; word * kBitsPerWord < x.size(); ++word) {
    const std::size_t from = word * kBitsPerWord;
    const std::size_t end = std::min(x.size(), from + kBitsPerWord);
    LeftToPow bits = 0;
    std::size_t i = from;
    for (; i + kLanes <= end; i += kLanes) bits |= square_lanes<Lanes>(x.data() + i, out.data() + i, kLanes) << (i - from);
    if (i < end) bits |= square_lanes<Lanes>(x.data() + i, out.data() + i, end - i) << (i - from);
    left[word] = bits;
    any |= bits;
  }
  return any == 0;
}

// Built for AVX2 too where the processor has it, and with the fused
// multiply-add where it has that as well.
__attribute__((target_clones("avx2", "default"))) bool split_proven_squares(std::span<const double> x,
                                                                            std::span<double> out,
                                                                            std::span<LeftToPow> left) {
  return proven_squares_by<SplitLanes>(x, out, left);
}
[[gnu::target("avx2,fma"), gnu::flatten]] bool fused_proven_squares(std::span<const double> x, std::span<double> out,
                                                                    std::span<LeftToPow> left) {
  return proven_squares_by<FusedLanes>(x, out, left);
}

bool proven_squares(std::span<const double> x, std::span<double> out, std::span<LeftToPow> left) {
  static const bool fused = __builtin_cpu_supports("avx2") && has_fma();
  return fused ? fused_proven_squares(x, out, left) : split_proven_squares(x, out, left);
}

}  // namespace

std::size_t float_squares(std::span<const double> x, std::span<double> out) {
  // About one square in eight is left to pow, at places no branch could
  // foresee: they are found from their bits, a block at a time.
  constexpr std::size_t kWords = 16;
  constexpr std::size_t kBlock = kWords * kBitsPerWord;
  std::array<LeftToPow, kWords> left;
  for (std::size_t start = 0; start < x.size(); start += kBlock) {
    const std::size_t size = std::min(kBlock, x.size() - start);
    if (proven_squares(x.subspan(start, size), out.subspan(start, size), left)) continue;
    for (std::size_t word = 0; word * kBitsPerWord < size; ++word) {
      for (LeftToPow bits = left[word]; bits != 0; bits &= bits - 1) {
        const std::size_t i = start + word * kBitsPerWord + static_cast<std::size_t>(std::countr_zero(bits));
        const std::optional<double> square = library_square(x[i]);
        if (!square) return i;  // only an overflow fails
        out[i] = *square;
      }
    }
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
