/*
 * Carries out Python's arithmetic on runtime values whose kinds are known only when the program
 * runs. arith_rows tries one row of kinds after another, and the first that takes the pair of
 * operands computes the result; the pair helpers return nothing when their row does not apply,
 * which passes the operands on. Errors a Python program could meet, such as a zero divisor, come
 * back as PyError values, while a panic marks an operator that a row cannot be given. Negation,
 * absolute value and in-place addition switch on the kind of their operand directly.
 */
#include "py/arith.h"

#include <cmath>
#include <string>
#include <vector>

#include "panic.h"
#include "num/error_free.h"
#include "py/bigint.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/extension.h"
#include "py/iter.h"

namespace nuvo {

namespace {

using Parts = PyValue::ComplexParts;

bool is_small_int(const PyValue& v) { return v.is(Kind::Bool) || v.is(Kind::Int); }
bool is_integer(const PyValue& v) { return is_small_int(v) || v.is(Kind::BigInt); }
bool is_real(const PyValue& v) { return is_integer(v) || v.is(Kind::Float) || v.is(Kind::Mpf); }

// Needs an integer kind, which big_int_pair checks first; a bool or small int is widened.
BigInteger as_bigint(const PyValue& v) {
  return v.is(Kind::BigInt) ? bigint_value(v) : to_bigint(v.as_int());
}

PyResult big_int_row(ArithOp op, const BigInteger& x, const BigInteger& y) {
  BigInteger r;
  switch (op) {
    case ArithOp::Add: return normalize_int(x + y);
    case ArithOp::Sub: return normalize_int(x - y);
    case ArithOp::Mul: return check_int_size(x * y);
    case ArithOp::TrueDiv: {
      if (sgn(y) == 0) return std::unexpected(zero_division());
      // The exact ratio is rounded to a double once, so 10^400 / 10^399 gives 10.0 although
      // neither operand fits a double.
      const double q = ratio_to_double(make_ratio(x, y));
      if (std::isinf(q)) return std::unexpected(overflow_error());
      // Zero over a negative number is -0.0, as 0 / -1 is in doubles.
      if (sgn(x) == 0 && sgn(y) < 0) return make_float(-0.0);
      return make_float(q);
    }
    case ArithOp::FloorDiv:
      if (sgn(y) == 0) return std::unexpected(zero_division());
      // GMP's fdiv pair rounds toward minus infinity, as Python does: -7 // 2 is -4 and -7 % 2 is
      // 1. The zero test has to come first, because GMP stops the program on a zero divisor.
      mpz_fdiv_q(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
      return normalize_int(std::move(r));
    case ArithOp::Mod:
      if (sgn(y) == 0) return std::unexpected(zero_division());
      mpz_fdiv_r(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
      return normalize_int(std::move(r));
  }
  panic("unknown arithmetic operator");
}

// Only +, -, * and / have a complex row; // and % refuse complex operands.
bool has_complex_row(ArithOp op) { return op != ArithOp::FloorDiv && op != ArithOp::Mod; }

PyResult complex_row(ArithOp op, Parts x, Parts y) {
  switch (op) {
    case ArithOp::Add: return make_complex(x.re + y.re, x.im + y.im);
    case ArithOp::Sub: return make_complex(x.re - y.re, x.im - y.im);
    case ArithOp::Mul:
      // (1+2j) * (3+4j) gives 3 - 8 = -5 and 4 + 6 = 10.
      return make_complex(x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re);
    case ArithOp::TrueDiv: {
      NUVO_TRY(q, complex_quot(x, y));
      return make_complex(q.re, q.im);
    }
    case ArithOp::FloorDiv:
    case ArithOp::Mod: break;
  }
  panic("no complex row for this operator");
}

// Rounds toward minus infinity, so -7/2 gives -4.
BigInteger floor_of(const Rational& q) {
  BigInteger r;
  mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  return r;
}

PyResult fraction_row(ArithOp op, const Rational& x, const Rational& y) {
  switch (op) {
    case ArithOp::Add: return make_fraction(x + y);
    case ArithOp::Sub: return make_fraction(x - y);
    case ArithOp::Mul: return make_fraction(x * y);
    case ArithOp::TrueDiv:
      if (sgn(y) == 0) return std::unexpected(zero_division());
      return make_fraction(x / y);
    case ArithOp::FloorDiv:
      if (sgn(y) == 0) return std::unexpected(zero_division());
      return normalize_int(floor_of(x / y));
    case ArithOp::Mod:
      if (sgn(y) == 0) return std::unexpected(zero_division());
      // The remainder takes the sign of y: for -1/2 % 1/3 the quotient is -3/2, its floor -2, and
      // -1/2 + 2/3 leaves 1/6.
      return make_fraction(x - y * Rational(floor_of(x / y)));
  }
  panic("unknown arithmetic operator");
}

// Two reals through to_float, in the order the operator's row gives.
PyResult reals_row(ArithOp op, const PyValue& a, const PyValue& b) {
  // Division converts and tests the divisor first, so a zero divisor is reported even when the
  // dividend could not be converted to a double.
  if (op == ArithOp::TrueDiv) {
    NUVO_TRY(y, to_float(b));
    if (y == 0.0) return std::unexpected(zero_division());
    NUVO_TRY(x, to_float(a));
    return make_float(x / y);
  }
  NUVO_TRY(x, to_float(a));
  NUVO_TRY(y, to_float(b));
  return float_binop(op, x, y);
}

// `count` must be positive, which both callers check, or the cast would turn it into a huge size.
std::size_t repeat_size(std::size_t length, std::int64_t count) {
  std::size_t total;
  if (__builtin_mul_overflow(length, static_cast<std::size_t>(count), &total))
    panic("a repetition too large to hold");
  return total;
}

PyValue repeat_str(const PyValue& s, std::int64_t count) {
  const std::string& text = str_text(s);
  std::string out;
  // A count of zero or below gives the empty text, as in Python.
  if (count > 0 && !text.empty()) {
    out.reserve(repeat_size(text.size(), count));
    for (std::int64_t k = 0; k < count; ++k) out += text;
  }
  return make_str(std::move(out));
}

PyValue repeat_list(const PyValue& list, std::int64_t count) {
  const SeqView items = seq_view(list);
  std::vector<PyValue> out;
  if (count > 0 && !items.empty()) {
    out.reserve(repeat_size(items.size(), count));
    for (std::int64_t k = 0; k < count; ++k)
      for (std::size_t i = 0; i < items.size(); ++i) out.push_back(items[i]);
  }
  return make_list(std::move(out));
}

std::vector<PyValue> concatenated(const PyValue& a, const PyValue& b) {
  const SeqView first = seq_view(a);
  const SeqView second = seq_view(b);
  std::vector<PyValue> out = first.values();
  out.reserve(first.size() + second.size());
  for (std::size_t i = 0; i < second.size(); ++i) out.push_back(second[i]);
  return out;
}

// Concatenation (+) and repetition (*) of str, list and tuple.
std::optional<PyValue> sequence_row(ArithOp op, const PyValue& a, const PyValue& b) {
  if (op == ArithOp::Add) {
    if (a.is(Kind::Str) && b.is(Kind::Str)) return make_str(str_text(a) + str_text(b));
    if (a.is(Kind::List) && b.is(Kind::List)) return make_list(concatenated(a, b));
    if (a.is(Kind::Tuple) && b.is(Kind::Tuple)) return make_tuple(concatenated(a, b));
  } else if (op == ArithOp::Mul) {
    // Only the int kind counts: a bool or big int count is refused.
    const PyValue& seq = b.is(Kind::Int) ? a : b;
    const PyValue& count = b.is(Kind::Int) ? b : a;
    // With 3 * "ab", b is not an int, so a was taken as the count. When neither operand is an int,
    // this test declines the pair.
    if (count.is(Kind::Int)) {
      if (seq.is(Kind::Str)) return repeat_str(seq, count.as_int());
      if (seq.is(Kind::List)) return repeat_list(seq, count.as_int());
    }
  }
  return std::nullopt;
}

bool is_list_or_set(const PyValue& v) { return v.is(Kind::List) || v.is(Kind::Set); }

// A list or set minus a list or set: a set of a's items found nowhere in b.
PyValue set_difference(const PyValue& a, const PyValue& b) {
  const std::vector<PyValue> mine = seq_view(a).values();
  const std::vector<PyValue> theirs = seq_view(b).values();
  std::vector<PyValue> kept;
  // Compares every pair with values_equal until a match, so the time grows with the product of the
  // two sizes. Repeats within a go at the end: [1, 1, 2] - [2] gives {1}.
  for (const PyValue& x : mine) {
    bool found = false;
    for (const PyValue& y : theirs) {
      if (values_equal(y, x)) {
        found = true;
        break;
      }
    }
    if (!found) kept.push_back(x);
  }
  return make_set(distinct_values(std::move(kept)));
}

}  // namespace

// Indexed by the enumerator's value, so the texts must stay in the order of ArithOp.
std::string_view op_text(ArithOp op) {
  static constexpr std::string_view texts[] = {"+", "-", "*", "/", "//", "%"};
  return texts[static_cast<std::size_t>(op)];
}

PyError unsupported_operand(std::string_view op) {
  return type_error("unsupported operand for " + std::string(op));
}

// The exact result of an int operation that overflowed 64 bits. x is widened before the work, so
// 2^63 - 1 plus 1 gives 2^63 instead of wrapping. The FloorDiv case ignores y because only a
// divisor of -1 can overflow.
PyValue int_result_beyond_64(ArithOp op, std::int64_t x, std::int64_t y) {
  switch (op) {
    case ArithOp::Add: return normalize_int(bigint_add_int(to_bigint(x), y));
    case ArithOp::Sub: return normalize_int(sub_to_bigint(x, y));
    case ArithOp::Mul: return normalize_int(bigint_mul_int(to_bigint(x), y));
    case ArithOp::FloorDiv: return normalize_int(-to_bigint(x));  // -2^63 // -1
    case ArithOp::TrueDiv:
    case ArithOp::Mod: break;
  }
  panic("this operation of two ints always fits 64 bits");
}

// Quotient and remainder come from the same float_divmod, so // and % agree with each other.
PyResult float_floor_op(ArithOp op, double x, double y) {
  NUVO_TRY(qr, float_divmod(x, y));
  return make_float(op == ArithOp::FloorDiv ? qr.first : qr.second);
}

// The order of the rows matters. Small int pairs come before big ones, and complex before
// fractions, so a Fraction with a complex operand is computed as complex. A pair that no row takes
// ends in a type error.
PyResult arith_rows(ArithOp op, const PyValue& a, const PyValue& b) {
  // Floor division and modulo have no hand-over: they take an mpf as a double.
  if (op != ArithOp::FloorDiv && op != ArithOp::Mod)
    if (auto result = extension_binop(a, b, op_text(op))) return std::move(*result);
  if (op == ArithOp::Sub && is_list_or_set(a) && is_list_or_set(b)) return set_difference(a, b);
  if (auto ints = int_pair(a, b)) return int_binop(op, ints->first, ints->second);
  if (auto bigs = big_int_pair(a, b)) return big_int_row(op, bigs->first, bigs->second);
  // Without this test 1j // 2 would reach the panic in complex_row; with it, the operands fall
  // through to the type error.
  if (has_complex_row(op)) {
    if (auto parts = complex_pair(a, b)) return complex_row(op, parts->first, parts->second);
  }
  if (auto ratios = fraction_pair(a, b)) return fraction_row(op, ratios->first, ratios->second);
  // Both operands are floats from here on, so the second pass cannot come back to this row.
  if (auto floats = fraction_float_pair(a, b))
    return py_binop(op, make_float(floats->first), make_float(floats->second));
  if (is_real(a) && is_real(b)) return reals_row(op, a, b);
  if (auto sequence = sequence_row(op, a, b)) return std::move(*sequence);
  return std::unexpected(unsupported_operand(op_text(op)));
}

PyResult py_binop(ArithOp op, const PyValue& a, const PyValue& b) {
  switch (op) {
    case ArithOp::Add: return py_add(a, b);
    case ArithOp::Sub: return py_sub(a, b);
    case ArithOp::Mul: return py_mul(a, b);
    case ArithOp::TrueDiv: return py_truediv(a, b);
    case ArithOp::FloorDiv: return py_floordiv(a, b);
    case ArithOp::Mod: return py_mod(a, b);
  }
  panic("unknown arithmetic operator");
}

// Takes two integers of which at least one is big. A big int with a float gives nothing and is
// left to the later rows.
std::optional<std::pair<BigInteger, BigInteger>> big_int_pair(const PyValue& a, const PyValue& b) {
  if (!(a.is(Kind::BigInt) || b.is(Kind::BigInt)) || !is_integer(a) || !is_integer(b))
    return std::nullopt;
  return std::pair{as_bigint(a), as_bigint(b)};
}

std::optional<ComplexPair> complex_pair(const PyValue& a, const PyValue& b) {
  if (!a.is(Kind::Complex) && !b.is(Kind::Complex)) return std::nullopt;
  auto x = to_complex(a);
  auto y = to_complex(b);
  if (!x || !y) return std::nullopt;
  return ComplexPair{*x, *y};
}

std::optional<std::pair<Rational, Rational>> fraction_pair(const PyValue& a, const PyValue& b) {
  if (!a.is(Kind::Fraction) && !b.is(Kind::Fraction)) return std::nullopt;
  auto x = exact_rational(a);
  auto y = exact_rational(b);
  if (!x || !y) return std::nullopt;
  return std::pair{std::move(*x), std::move(*y)};
}

std::optional<std::pair<double, double>> fraction_float_pair(const PyValue& a, const PyValue& b) {
  const bool pair = (a.is(Kind::Fraction) && b.is(Kind::Float)) ||
                    (a.is(Kind::Float) && b.is(Kind::Fraction));
  if (!pair) return std::nullopt;
  // Neither conversion fails: a Fraction too large for a double gives an infinity.
  return std::pair{*to_float(a), *to_float(b)};
}

// Both operands are widened before subtracting, so -2^63 - 1 cannot overflow.
BigInteger sub_to_bigint(std::int64_t x, std::int64_t y) {
  return to_bigint(x) - to_bigint(y);
}

std::expected<std::pair<double, double>, PyError> float_divmod(double x, double y) {
  if (y == 0.0) return std::unexpected(zero_division());
  double mod = std::fmod(x, y);
  double div = (x - mod) / y;
  if (mod != 0.0) {
    // fmod's remainder has the sign of x, while Python's has the sign of y. For -7.0 and 2.0, mod
    // is -1 and div is -3; the step makes them 1 and -4.
    if ((y < 0) != (mod < 0)) {
      mod += y;
      div -= 1.0;
    }
  } else {
    // A zero remainder also takes the sign of y, so 4.0 % -2.0 is -0.0.
    mod = std::copysign(0.0, y);
  }
  double floordiv;
  if (div != 0.0) {
    floordiv = std::floor(div);
    // The division may have rounded to just under a whole number, where floor lands one too low; a
    // gap above one half shows that and is made good.
    if (div - floordiv > 0.5) floordiv += 1.0;
  } else {
    // A zero quotient keeps the sign of the true one: -0.0 // 5.0 is -0.0.
    floordiv = std::copysign(0.0, x / y);
  }
  return std::pair{floordiv, mod};
}

// Divides by the larger part of y first, so c*c + d*d, which could overflow, is not formed. For
// (1+2j) / (3+4j), r is 0.75 and den 6.25, giving 0.44+0.08j.
std::expected<Parts, PyError> complex_quot(Parts x, Parts y) {
  const double c = y.re;
  const double d = y.im;
  if (std::fabs(c) >= std::fabs(d)) {
    // c is the larger part here, so c being zero means that d is zero too.
    if (c == 0.0) return std::unexpected(zero_division());
    const double r = d / c;
    const double den = c + d * r;
    return Parts{(x.re + x.im * r) / den, (x.im - x.re * r) / den};
  }
  if (std::fabs(c) < std::fabs(d)) {
    const double r = c / d;
    const double den = c * r + d;
    return Parts{(x.re * r + x.im) / den, (x.im * r - x.re) / den};
  }
  // Reached only when c or d is NaN, since both comparisons are then false.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return Parts{nan, nan};
}

namespace {

// The squared length of (x, y), both scaled below 1, with a correction step:
// the vector norm of math.hypot for two coordinates.
double scaled_norm(double x, double y) {
  // Starting the sum at 1.0 keeps it at least as large as each term added, which fast_two_sum
  // relies on; the 1.0 is taken off again below.
  double csum = 1.0, frac1 = 0.0, frac2 = 0.0;
  auto accumulate = [&](double p, double plo) {
    const Rounded<> sum = fast_two_sum(csum, p);
    csum = sum.value;
    frac1 += plo;
    frac2 += sum.error;
  };
  for (double v : {x, y}) {
    const double p = v * v;
    // The fma gives the exact rounding error of v * v, which is summed apart from the squares.
    accumulate(p, std::fma(v, v, -p));
  }
  double h = std::sqrt(csum - 1.0 + (frac1 + frac2));
  const double p = -h * h;
  // Adding -h*h leaves what the squares exceed h*h by; that remainder over 2h is one Newton step
  // on the root.
  accumulate(p, std::fma(-h, h, -p));
  return h + (csum - 1.0 + (frac1 + frac2)) / (2.0 * h);
}

double norm_of(double x, double y) {
  const double m = std::max(x, y);
  if (m == 0.0) return 0.0;
  int e;
  std::frexp(m, &e);
  // Here 2^-e would overflow, so tiny values are first raised by 2^1022. The second call does not
  // recurse again: even 2^-1074 becomes 2^-52.
  if (e < -1023) {
    const double up = std::ldexp(1.0, 1022);
    return norm_of(x * up, y * up) * std::ldexp(1.0, -1022);
  }
  const double scale = std::ldexp(1.0, -e);
  // For 3 and 4, e is 3 and the scale 1/8: the norm of 0.375 and 0.5 is 0.625, and dividing by the
  // scale gives 5.
  return scaled_norm(x * scale, y * scale) / scale;
}

}  // namespace

std::expected<double, PyError> complex_abs(Parts z) {
  const double inf = std::numeric_limits<double>::infinity();
  // Infinity is tested before NaN, so a number with one infinite and one NaN part has an infinite
  // length, as with hypot.
  if (std::isinf(z.re) || std::isinf(z.im)) return inf;
  if (std::isnan(z.re) || std::isnan(z.im)) return std::numeric_limits<double>::quiet_NaN();
  const double h = norm_of(std::fabs(z.re), std::fabs(z.im));
  // Both parts are finite here, so an infinite length means overflow, as with two parts of
  // 1.7e308.
  if (std::isinf(h)) return std::unexpected(overflow_error());
  return h;
}

PyResult py_neg(const PyValue& x) {
  switch (x.kind()) {
    case Kind::Bool:
    case Kind::Int:
      // The negative of -2^63 is 2^63, which an int64 cannot hold, so it is computed as a big int.
      if (x.as_int() == std::numeric_limits<std::int64_t>::min())
        return normalize_int(-to_bigint(x.as_int()));
      return make_int(-x.as_int());
    case Kind::BigInt: return normalize_int(-bigint_value(x));
    case Kind::Float: return make_float(-x.as_float());
    case Kind::Complex: return make_complex(-x.as_complex().re, -x.as_complex().im);
    case Kind::Fraction: return make_fraction(-fraction_value(x));
    default:
      if (is_extension(x)) return extension_of(x).negate(x);
      return std::unexpected(unsupported_operand("unary -"));
  }
}

PyResult py_abs(const PyValue& x) {
  switch (x.kind()) {
    case Kind::Bool:
    case Kind::Int:
      if (x.as_int() >= 0) return make_int(x.as_int());
      // Goes through py_neg so that -2^63 gets its big int result there.
      return py_neg(x);
    case Kind::BigInt: return normalize_int(abs(bigint_value(x)));
    case Kind::Float: return make_float(std::fabs(x.as_float()));
    case Kind::Complex: {
      NUVO_TRY(h, complex_abs(x.as_complex()));
      return make_float(h);
    }
    case Kind::Fraction: return make_fraction(abs(fraction_value(x)));
    default:
      if (is_extension(x)) return extension_of(x).absolute(x);
      return std::unexpected(unsupported_operand("abs"));
  }
}

PyResult py_iadd(const PyValue& a, const PyValue& b) {
  if (a.is(Kind::List) && (b.is(Kind::List) || b.is(Kind::Tuple))) {
    // Copy first: a += a appends a's items as they were.
    NUVO_TRY(items, iterate_value(b));
    std::vector<PyValue>& target = seq_items(a);
    for (PyValue& item : items) target.push_back(std::move(item));
    // The list behind `a` has grown in place, so `a` itself is the result; other pairs of kinds
    // get the result of py_add.
    return a;
  }
  return py_add(a, b);
}

}  // namespace nuvo
