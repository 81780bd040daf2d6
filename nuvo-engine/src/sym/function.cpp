/*
 * Applies a named function to an argument and simplifies where an exact rule holds. apply_function
 * settles infinity and Undefined first, then dispatches by kind; what no rule covers becomes a raw
 * function node. Trigonometric values at rational multiples of pi come from exact_sine. Odd and
 * even functions use negated_form to move a minus sign out of the argument and then apply the
 * function again.
 */
#include "sym/function.h"

#include "sym/power.h"

namespace nuvo {

namespace {

using F = ExprFunction;

Expr pi_times(long numerator, long denominator) {
  return expr_mul(Expr::ratio(numerator, denominator), Expr::constant(ExprKind::Pi));
}

// q when the argument is q*pi for a rational q.
std::optional<Rational> pi_multiple(const Expr& a) {
  // Zero counts as 0*pi, so sin(0) takes the exact path. The Mul test relies on the number
  // standing first: 2*pi/3 is the pair 2/3 and Pi.
  if (is_number(a, 0)) return Rational(0);
  if (a.is(ExprKind::Pi)) return Rational(1);
  if (a.is(ExprKind::Mul) && a.items().size() == 2 && a.items()[0].is(ExprKind::Number) &&
      a.items()[1].is(ExprKind::Pi))
    return a.items()[0].value();
  return std::nullopt;
}

Expr zoo() { return Expr::constant(ExprKind::ComplexInfinity); }

Expr node(F kind, Expr a) { return Expr::function_node(kind, std::move(a)); }

// sin, cos, tan, sec, csc, cot.
Expr trigonometric(F kind, Expr a) {
  if (auto q = pi_multiple(a)) {
    auto s = exact_sine(*q);
    // cos(q*pi) equals sin((q + 1/2)*pi), so one table serves both. For q = 1/3 the second call
    // gets 5/6 and gives 1/2.
    auto c = exact_sine(*q + Rational(1, 2));
    if (s && c) {
      const bool c_zero = is_number(*c, 0);
      const bool s_zero = is_number(*s, 0);
      // Sine and cosine are never both zero, so a zero denominator means a pole and gives complex
      // infinity instead of a division.
      switch (kind) {
        case F::Sin: return std::move(*s);
        case F::Cos: return std::move(*c);
        case F::Tan: return c_zero ? zoo() : expr_div(std::move(*s), std::move(*c));
        case F::Sec: return c_zero ? zoo() : expr_div(Expr::integer(1), std::move(*c));
        case F::Csc: return s_zero ? zoo() : expr_div(Expr::integer(1), std::move(*s));
        default: return s_zero ? zoo() : expr_div(std::move(*c), std::move(*s));
      }
    }
  }
  if (auto n = negated_form(a)) {
    // Cosine and secant are even and drop the sign; the other four are odd and carry it outside,
    // so sin(-x) becomes -sin(x).
    if (kind == F::Cos || kind == F::Sec) return apply_function(kind, std::move(*n));
    return expr_neg(apply_function(kind, std::move(*n)));
  }
  return node(kind, std::move(a));
}

// asin, atan, sinh, tanh: odd, with the values at 0 and +-1 of the inverse ones.
Expr odd_function(F kind, Expr a) {
  if (is_number(a, 0)) return Expr::integer(0);
  const bool one = is_number(a, 1);
  const bool minus_one = is_number(a, -1);
  // asin(-1) gives -pi/2 and atan(1) gives pi/4; sinh and tanh have no such value at 1 and stay
  // nodes.
  if (kind == F::Asin && (one || minus_one)) return pi_times(one ? 1 : -1, 2);
  if (kind == F::Atan && (one || minus_one)) return pi_times(one ? 1 : -1, 4);
  if (auto n = negated_form(a)) return expr_neg(apply_function(kind, std::move(*n)));
  return node(kind, std::move(a));
}

Expr absolute(Expr a) {
  if (a.is(ExprKind::Number)) return Expr::number(ratio_abs(a.value()));
  if (auto n = negated_form(a)) return apply_function(F::Abs, std::move(*n));
  if (a.is(ExprKind::Function) && a.function() == F::Abs) return a;
  // An even whole power is its own absolute value for a real base: x^2 is returned unchanged, x^3
  // gets an Abs node. The integer test must come first, or the even numerator of x^(2/3) would
  // match.
  if (a.is(ExprKind::Pow) && is_integer_number(a.exponent()) &&
      mpz_even_p(a.exponent().value().get_num_mpz_t()))
    return a;
  return node(F::Abs, std::move(a));
}

bool is_function(const Expr& a, F kind) { return a.is(ExprKind::Function) && a.function() == kind; }

}  // namespace

Expr apply_function(ExprFunction kind, Expr a) {
  // Handled before the dispatch, so the helpers below never see an infinite or Undefined argument.
  if (a.is(ExprKind::ComplexInfinity))
    return kind == F::Log || kind == F::Abs ? std::move(a) : Expr::constant(ExprKind::Undefined);
  if (a.is(ExprKind::Undefined)) return a;
  switch (kind) {
    case F::Sin:
    case F::Cos:
    case F::Tan:
    case F::Sec:
    case F::Csc:
    case F::Cot: return trigonometric(kind, std::move(a));
    case F::Asin:
    case F::Atan:
    case F::Sinh:
    case F::Tanh: return odd_function(kind, std::move(a));
    case F::Acos:
      if (is_number(a, 0)) return pi_times(1, 2);
      if (is_number(a, 1)) return Expr::integer(0);
      if (is_number(a, -1)) return Expr::constant(ExprKind::Pi);
      // Arccosine is neither odd nor even, so a minus sign stays in the argument.
      return node(kind, std::move(a));
    case F::Cosh:
      if (is_number(a, 0)) return Expr::integer(1);
      if (auto n = negated_form(a)) return apply_function(kind, std::move(*n));
      return node(kind, std::move(a));
    case F::Exp:
      if (is_number(a, 0)) return Expr::integer(1);
      if (is_number(a, 1)) return Expr::constant(ExprKind::E);
      if (is_function(a, F::Log)) return a.argument();
      return node(kind, std::move(a));
    case F::Log:
      if (is_number(a, 1)) return Expr::integer(0);
      if (is_number(a, 0)) return zoo();
      if (a.is(ExprKind::E)) return Expr::integer(1);
      if (is_function(a, F::Exp)) return a.argument();
      return node(kind, std::move(a));
    case F::Abs: return absolute(std::move(a));
  }
  return node(kind, std::move(a));
}

std::optional<Expr> exact_sine(const Rational& q) {
  // r = q mod 2 in [0, 2).
  Rational r = q / 2;
  BigInteger whole;
  // Floor division is needed for negative q: -1/2 halves to -1/4, which floors to -1, and r
  // becomes 3/2. Truncation would leave r at -1/2.
  mpz_fdiv_q(whole.get_mpz_t(), r.get_num_mpz_t(), r.get_den_mpz_t());
  r = q - Rational(whole) * 2;
  long sign = 1;
  // sin(t + pi) = -sin(t) brings r into [0, 1), and the reflection below brings it into [0, 1/2].
  // For q = 7/4 the sign turns negative, r goes to 3/4 and then 1/4, and the result is -sqrt(2)/2.
  if (r >= 1) {
    sign = -1;
    r -= 1;
  }
  if (r > Rational(1, 2)) r = 1 - r;
  Expr value;
  if (r == 0)
    value = Expr::integer(0);
  else if (r == Rational(1, 6))
    value = Expr::ratio(1, 2);
  else if (r == Rational(1, 4) || r == Rational(1, 3))
    value = make_product({make_power(Expr::integer(r == Rational(1, 4) ? 2 : 3), Expr::ratio(1, 2)),
                          make_power(Expr::integer(2), Expr::integer(-1))});
  else if (r == Rational(1, 2))
    value = Expr::integer(1);
  else
    return std::nullopt;
  return make_product({Expr::integer(sign), std::move(value)});
}

bool reads_negative(const Expr& x) {
  if (split_coefficient(x).first < 0) return true;
  // A sum is judged by its first term that is not a number: 3 - x reads as negative, -5 + x does
  // not.
  if (x.is(ExprKind::Add))
    for (const Expr& t : x.items())
      if (!t.is(ExprKind::Number)) return split_coefficient(t).first < 0;
  return false;
}

std::optional<Expr> negated_form(const Expr& x) {
  if (!reads_negative(x)) return std::nullopt;
  Expr y = make_product({Expr::integer(-1), x});
  // A sum and its negation can both read as negative: -2*x + 3*y negates to -3*y + 2*x. Only the
  // one that sorts lower is kept, which gives both the same form and stops apply_function from
  // flipping the sign forever.
  if (reads_negative(y) && expr_order(y, x) > 0) return std::nullopt;
  return y;
}

}  // namespace nuvo
