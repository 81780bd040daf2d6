/*
 * Turns an expression tree into a double by a recursive walk: value calls raw, which dispatches on
 * the kind, and the operands go through value again. A failure stops the walk at once and travels
 * up unchanged. The strict flag holds for the whole walk and decides whether a non-finite value is
 * refused or passed on. The two entry points at the end differ in that flag and in whether the
 * reason for a failure reaches the caller.
 */
#include "sym/eval.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "py/bigint.h"

namespace nuvo {

namespace {

using F = ExprFunction;
using Failure = EvalFailure;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The nearest double of a rational; nothing when it lies beyond the doubles.
std::optional<double> number_value(const Rational& r) {
  const double d = ratio_to_double(r);
  if (std::isinf(d)) return std::nullopt;
  return d;
}

bool is_whole(const Expr& x) { return is_integer_number(x); }

// A whole-number exponent in the signed 32-bit range, clamped or refused.
std::optional<double> int32_exponent(const Expr& x, bool clamp) {
  // The caller has checked that x is a whole Number, so the numerator is the entire value.
  // 3000000000 becomes 2147483647 with clamp and nothing without it; get_si runs only on values
  // inside the range.
  const BigInteger& n = x.value().get_num();
  constexpr long lo = std::numeric_limits<std::int32_t>::min();
  constexpr long hi = std::numeric_limits<std::int32_t>::max();
  if (n < lo) return clamp ? std::optional<double>(lo) : std::nullopt;
  if (n > hi) return clamp ? std::optional<double>(hi) : std::nullopt;
  return static_cast<double>(n.get_si());
}

// One evaluator for both modes: `strict` is evalf_expr, which refuses what
// eval_at_point reports as a reason or lets through as an infinity or NaN.
class Evaluator {
 public:
  Evaluator(const SymbolLookup& lookup, bool strict) : lookup_(lookup), strict_(strict) {}

  std::expected<double, Failure> value(const Expr& e) {
    auto v = raw(e);
    // The check follows each node, not just the root: an infinite exp(1000) is refused in strict
    // mode even under atan, which would bring it back to about 1.57.
    if (v && strict_ && !std::isfinite(*v) && !exempt(e)) return std::unexpected(Failure::Undefined);
    return v;
  }

 private:
  // A power with a whole-number exponent and a square root keep what they compute.
  static bool exempt(const Expr& e) {
    return e.is(ExprKind::Pow) && e.exponent().is(ExprKind::Number) &&
           (is_whole(e.exponent()) || e.exponent().value() == Rational(1, 2));
  }

  std::expected<double, Failure> raw(const Expr& e) {
    switch (e.kind()) {
      case ExprKind::Number: {
        if (auto d = number_value(e.value())) return *d;
        if (strict_) return std::unexpected(Failure::Undefined);
        return kNaN;
      }
      case ExprKind::Pi: return std::numbers::pi;
      case ExprKind::E: return std::numbers::e;
      case ExprKind::Symbol: {
        if (auto d = lookup_(e.name())) return *d;
        return std::unexpected(Failure::Undefined);
      }
      case ExprKind::ComplexInfinity:
      case ExprKind::Undefined: return std::unexpected(Failure::Undefined);
      case ExprKind::Add:
      case ExprKind::Mul: {
        const bool sum = e.is(ExprKind::Add);
        double acc = sum ? 0.0 : 1.0;
        bool first = true;
        for (const Expr& item : e.items()) {
          auto v = value(item);
          if (!v) return v;
          // The first item is taken as it is, because 0.0 + -0.0 would lose the sign of a leading
          // negative zero. The start value counts only for an empty list.
          acc = first ? *v : (sum ? acc + *v : acc * *v);
          first = false;
        }
        return acc;
      }
      case ExprKind::Pow: return power(e);
      case ExprKind::Function: return function(e);
    }
    return std::unexpected(Failure::Undefined);
  }

  std::expected<double, Failure> power(const Expr& e) {
    auto t = value(e.base());
    if (!t) return t;
    const Expr& x = e.exponent();
    // Whole exponents come first, so a negative base is accepted here: (-2)^3 gives -8. The
    // exponent is read from the Number itself and not through value.
    if (is_whole(x)) {
      auto n = int32_exponent(x, !strict_);
      if (!n) return std::unexpected(Failure::Undefined);
      // std::pow would return an infinity for 0^-1; both modes report the division instead.
      if (*t == 0.0 && *n < 0) return std::unexpected(Failure::DivisionByZero);
      return std::pow(*t, *n);
    }
    if (x.is(ExprKind::Number) && x.value() == Rational(1, 2)) {
      if (*t < 0.0) return std::unexpected(Failure::Complex);
      return std::sqrt(*t);
    }
    auto u = value(x);
    if (!u) return u;
    if (*t == 0.0 && *u < 0.0) return std::unexpected(Failure::DivisionByZero);
    // A negative base with a fractional exponent has no real principal value, so (-8)^(1/3) is
    // Complex. The finite test keeps a NaN exponent out of this case, since trunc(NaN) != NaN
    // holds.
    if (std::isfinite(*u) && std::trunc(*u) != *u && *t < 0.0) return std::unexpected(Failure::Complex);
    return std::pow(*t, *u);
  }

  std::expected<double, Failure> function(const Expr& e) {
    auto v = value(e.argument());
    if (!v) return v;
    const double t = *v;
    switch (e.function()) {
      case F::Sin: return std::sin(t);
      case F::Cos: return std::cos(t);
      case F::Tan: return std::tan(t);
      case F::Atan: return std::atan(t);
      case F::Sinh: return std::sinh(t);
      case F::Cosh: return std::cosh(t);
      case F::Tanh: return std::tanh(t);
      case F::Exp: return std::exp(t);
      case F::Sec: return 1.0 / std::cos(t);
      case F::Csc:
        // Strict mode needs no test here: the quotient is infinite and value turns it into
        // Undefined. So csc(0) fails in both modes, with different reasons.
        if (!strict_ && std::sin(t) == 0.0) return std::unexpected(Failure::DivisionByZero);
        return 1.0 / std::sin(t);
      case F::Cot:
        if (!strict_ && std::sin(t) == 0.0) return std::unexpected(Failure::DivisionByZero);
        return std::cos(t) / std::sin(t);
      case F::Asin:
      case F::Acos:
        // A NaN argument compares false and goes on to asin or acos, which return NaN.
        if (std::fabs(t) > 1.0) return std::unexpected(Failure::Complex);
        return e.function() == F::Asin ? std::asin(t) : std::acos(t);
      case F::Log:
        if (t < 0.0) return std::unexpected(Failure::Complex);
        if (t == 0.0) {
          if (strict_) return std::unexpected(Failure::Undefined);
          return -std::numeric_limits<double>::infinity();
        }
        return std::log(t);
      case F::Abs: return std::fabs(t);
    }
    return std::unexpected(Failure::Undefined);
  }

  // Held by reference, so the lookup must outlive the Evaluator; both entry points use a temporary
  // that ends with the call.
  const SymbolLookup& lookup_;
  bool strict_;
};

}  // namespace

// With this lookup, the first Symbol the walk reaches ends it as Undefined.
std::optional<double> no_symbol_values(const std::string&) { return std::nullopt; }

std::expected<double, EvalFailure> eval_at_point(const Expr& e, const SymbolLookup& lookup) {
  return Evaluator(lookup, false).value(e);
}

std::optional<double> evalf_expr(const Expr& e, const SymbolLookup& lookup) {
  auto v = Evaluator(lookup, true).value(e);
  if (!v) return std::nullopt;
  return *v;
}

}  // namespace nuvo
