/*
 * Builds powers in canonical form, simplifying where an exact rule applies and otherwise leaving a
 * Pow node. make_power tries its rules in a fixed order, and later rules rely on earlier ones
 * having removed exponents 0 and 1 and undefined operands. Numeric bases go to rational_power,
 * which handles integer exponents directly and splits fractional ones into a whole power and a
 * root. extract_root_power pulls the exact part out of that root. An empty optional means that the
 * power is to stay unevaluated, not that it has no value.
 */
#include "sym/power.h"

#include <limits>

#include "sym/function.h"

namespace nuvo {

namespace {

// Exact powers whose result would pass this many bits stay unevaluated: the
// runtime's own integers stop at the same size.
constexpr unsigned long kMaxPowerBits = 4194304;
// Root indices from here on are refused, which also keeps the bit count product in
// extract_root_power far from overflow.
constexpr unsigned long kMaxRootIndex = 1ul << 32;
constexpr unsigned long kMaxTrialDivisor = 100000;

bool fits_int64(const BigInteger& n) { return mpz_fits_slong_p(n.get_mpz_t()) != 0; }

BigInteger integer_power(const BigInteger& b, unsigned long e) {
  BigInteger out;
  mpz_pow_ui(out.get_mpz_t(), b.get_mpz_t(), e);
  return out;
}

// a**n for a non-zero a and an n in the signed 64-bit range; nothing when the
// result would be too large to hold.
std::optional<Rational> exact_integer_power(const Rational& a, const BigInteger& n) {
  const long exponent = n.get_si();
  // Negating in unsigned arithmetic gives the right magnitude even for the smallest long, whose
  // signed negation would overflow.
  const unsigned long magnitude =
      exponent < 0 ? 0ul - static_cast<unsigned long>(exponent) : static_cast<unsigned long>(exponent);
  const std::size_t bits = std::max(mpz_sizeinbase(a.get_num_mpz_t(), 2), mpz_sizeinbase(a.get_den_mpz_t(), 2));
  // Each factor is counted as bits - 1 bits. For base 2, bits is 2, so 2**4194304 is computed and
  // 2**4194305 is not. A base of 1 or -1 has bits = 1 and skips the limit, which also avoids
  // dividing by zero.
  if (bits > 1 && magnitude > kMaxPowerBits / (bits - 1)) return std::nullopt;
  Rational out;
  out.get_num() = integer_power(a.get_num(), magnitude);
  out.get_den() = integer_power(a.get_den(), magnitude);
  // Numerator and denominator stay coprime when raised to a power, so inverting is the one step
  // left; it needs the non-zero base.
  if (exponent < 0) mpq_inv(out.get_mpq_t(), out.get_mpq_t());
  return out;
}

bool is_even_integer(const Expr& x) {
  return is_integer_number(x) && mpz_even_p(x.value().get_num_mpz_t());
}

}  // namespace

// Trial division by d**q, with s shrinking as factors move to r. For n = 72 and q = 2, d = 2
// leaves s = 18 and r = 2, d = 3 leaves s = 2 and r = 6, and the loop ends with (6, 2).
std::pair<BigInteger, BigInteger> extract_root_power(const BigInteger& n, unsigned long q) {
  BigInteger r = 1;
  BigInteger s = n;
  for (unsigned long d = 2; d < kMaxTrialDivisor && BigInteger(d) * d <= s; ++d) {
    // d**q cannot divide s once it has more bits than s, nor can any later one.
    const std::size_t bits_d = mpz_sizeinbase(BigInteger(d).get_mpz_t(), 2);
    if ((bits_d - 1) * q >= mpz_sizeinbase(s.get_mpz_t(), 2)) break;
    const BigInteger dq = integer_power(BigInteger(d), q);
    while (mpz_divisible_p(s.get_mpz_t(), dq.get_mpz_t())) {
      mpz_divexact(s.get_mpz_t(), s.get_mpz_t(), dq.get_mpz_t());
      r *= d;
    }
  }
  BigInteger t;
  // Catches a remainder that is itself a perfect q-th power of a number beyond the trial divisors,
  // such as 1000003**2 for q = 2.
  if (mpz_root(t.get_mpz_t(), s.get_mpz_t(), q) != 0) {
    r *= t;
    s = 1;
  }
  return {r, s};
}

std::optional<Expr> rational_power(const Rational& a, const Rational& b) {
  if (b.get_den() == 1) {
    const BigInteger& n = b.get_num();
    if (!fits_int64(n)) return std::nullopt;
    // make_power answers a zero exponent before calling, so from there the second branch means a
    // negative n.
    if (a == 0) return n >= 1 ? Expr::integer(0) : Expr::constant(ExprKind::ComplexInfinity);
    auto value = exact_integer_power(a, n);
    if (!value) return std::nullopt;
    return Expr::number(std::move(*value));
  }
  if (a == 0) return b > 0 ? Expr::integer(0) : Expr::constant(ExprKind::ComplexInfinity);
  if (a < 0) return std::nullopt;
  if (b.get_den() >= kMaxRootIndex) return std::nullopt;
  const unsigned long q = b.get_den().get_ui();
  BigInteger k;
  // Splits b into k + m/q with 0 < m < q. The floor matters for negative exponents: -3/2 becomes k
  // = -2 and m = 1, so the remaining root has a positive exponent.
  mpz_fdiv_q(k.get_mpz_t(), b.get_num_mpz_t(), b.get_den_mpz_t());
  if (!fits_int64(k)) return std::nullopt;
  const unsigned long m = BigInteger(b.get_num() - k * b.get_den()).get_ui();
  auto [rN, sN] = extract_root_power(a.get_num(), q);
  auto [rD, sD] = extract_root_power(a.get_den(), q);
  auto whole = exact_integer_power(a, k);
  if (!whole) return std::nullopt;
  Rational root(integer_power(rN, m), integer_power(rD, m));
  root.canonicalize();
  // For 8**(-3/2), whole is 1/64 and the root part of 8 is (2, 2), so c = 2/64 = 1/32 and the
  // result is 1/32 times 2**(1/2).
  Rational c = *whole * root;
  if (sN == 1 && sD == 1) return Expr::number(std::move(c));
  const Rational fraction(static_cast<long>(m), static_cast<long>(q));
  std::vector<Expr> rest;
  // Built as a raw node because make_power would come back here with the same base and exponent
  // and recurse without end.
  if (sN != 1) rest.push_back(Expr::pow_node(Expr::number(Rational(sN)), Expr::number(fraction)));
  if (sD != 1) rest.push_back(Expr::pow_node(Expr::number(Rational(sD)), Expr::number(-fraction)));
  Expr factor = rest.size() == 1 ? std::move(rest.front()) : Expr::mul_node(std::move(rest));
  return scale_term(std::move(c), std::move(factor));
}

Expr make_power(Expr base, Expr exponent) {
  if (base.is(ExprKind::Undefined) || exponent.is(ExprKind::Undefined))
    return Expr::constant(ExprKind::Undefined);
  // Tested before the special bases, so an infinite or zero base to the power 0 is also 1.
  if (is_number(exponent, 0)) return Expr::integer(1);
  if (is_one_number(exponent)) return base;
  if (is_one_number(base)) return Expr::integer(1);
  if (base.is(ExprKind::E)) return apply_function(ExprFunction::Exp, std::move(exponent));
  if (base.is(ExprKind::ComplexInfinity)) {
    if (!exponent.is(ExprKind::Number)) return Expr::constant(ExprKind::Undefined);
    return exponent.value() > 0 ? std::move(base) : Expr::integer(0);
  }
  if (!exponent.is(ExprKind::Number)) return Expr::pow_node(std::move(base), std::move(exponent));
  const bool is_abs = base.is(ExprKind::Function) && base.function() == ExprFunction::Abs;
  if (is_abs && is_even_integer(exponent)) return make_power(base.argument(), std::move(exponent));
  // sqrt(x**2) is abs(x), not x, since x may be negative. For sqrt(x**4) this gives abs(x)**2,
  // which the rule above turns into x**2.
  if (base.is(ExprKind::Pow) && is_even_integer(base.exponent()) && base.exponent().value() > 0 &&
      exponent.value() == Rational(1, 2) && !has_no_symbols(base.base())) {
    Rational half = base.exponent().value() / 2;
    return make_power(apply_function(ExprFunction::Abs, base.base()), Expr::number(std::move(half)));
  }
  if (base.is(ExprKind::Number)) {
    if (auto value = rational_power(base.value(), exponent.value())) return std::move(*value);
    // Reached when the exponent is too large for rational_power, which gives up before it looks at
    // a zero base.
    if (base.value() == 0)
      return exponent.value() > 0 ? Expr::integer(0) : Expr::constant(ExprKind::ComplexInfinity);
    return Expr::pow_node(std::move(base), std::move(exponent));
  }
  // These rewrites hold for integer exponents; with a fractional one, splitting a product or
  // merging exponents could change the value. (2*x)**3 becomes 2**3 * x**3, with the factors
  // simplified one by one.
  if (is_integer_number(exponent)) {
    if (base.is(ExprKind::Function) && base.function() == ExprFunction::Exp)
      return apply_function(ExprFunction::Exp, expr_mul(base.argument(), std::move(exponent)));
    if (base.is(ExprKind::Pow))
      return make_power(base.base(), expr_mul(base.exponent(), std::move(exponent)));
    if (base.is(ExprKind::Mul)) {
      std::vector<Expr> factors;
      for (const Expr& f : base.items()) factors.push_back(make_power(f, exponent));
      return make_product(std::move(factors));
    }
  }
  return Expr::pow_node(std::move(base), std::move(exponent));
}

}  // namespace nuvo
