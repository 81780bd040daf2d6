#pragma once
// The arithmetic operators + - * / // %, unary minus, abs() and +=. Two ints,
// two floats and an int with a float are answered inline; every other pairing
// goes through the operator's rows in arith.cpp. +, -, * and / count one
// work-budget step before anything else; the others count none.
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "py/budget.h"
#include "py/value.h"

namespace nuvo {

enum class ArithOp : std::uint8_t { Add, Sub, Mul, TrueDiv, FloorDiv, Mod };

// "+", "-", "*", "/", "//", "%".
std::string_view op_text(ArithOp op);
// `Type` "unsupported operand for {op}".
PyError unsupported_operand(std::string_view op);

// Every row after the budget step and the inline cases.
PyResult arith_rows(ArithOp op, const PyValue& a, const PyValue& b);
// The exact result of two ints whose result left the 64-bit range.
PyValue int_result_beyond_64(ArithOp op, std::int64_t x, std::int64_t y);
// x // y and x % y of two doubles.
PyResult float_floor_op(ArithOp op, double x, double y);

// Two small ints (bool counts as 0 or 1): 64-bit arithmetic, promoted to a big
// int only when the result does not fit; / goes through doubles.
inline PyResult int_binop(ArithOp op, std::int64_t x, std::int64_t y) {
  std::int64_t r;
  switch (op) {
    case ArithOp::Add:
      if (!__builtin_add_overflow(x, y, &r)) return make_int(r);
      break;
    case ArithOp::Sub:
      if (!__builtin_sub_overflow(x, y, &r)) return make_int(r);
      break;
    case ArithOp::Mul:
      if (!__builtin_mul_overflow(x, y, &r)) return make_int(r);
      break;
    case ArithOp::TrueDiv:
      if (y == 0) return std::unexpected(zero_division());
      return make_float(static_cast<double>(x) / static_cast<double>(y));
    case ArithOp::FloorDiv:
      if (y == 0) return std::unexpected(zero_division());
      if (y == -1) {
        if (x == std::numeric_limits<std::int64_t>::min()) break;
        return make_int(-x);
      }
      r = x / y;
      if (x % y != 0 && ((x < 0) != (y < 0))) --r;
      return make_int(r);
    case ArithOp::Mod:
      if (y == 0) return std::unexpected(zero_division());
      if (y == -1) return make_int(0);  // also -2^63 % -1, which C++ leaves undefined
      r = x % y;
      if (r != 0 && ((r < 0) != (y < 0))) r += y;
      return make_int(r);
  }
  return int_result_beyond_64(op, x, y);
}

// Two doubles.
inline PyResult float_binop(ArithOp op, double x, double y) {
  switch (op) {
    case ArithOp::Add: return make_float(x + y);
    case ArithOp::Sub: return make_float(x - y);
    case ArithOp::Mul: return make_float(x * y);
    case ArithOp::TrueDiv:
      if (y == 0.0) return std::unexpected(zero_division());
      return make_float(x / y);
    case ArithOp::FloorDiv:
    case ArithOp::Mod: break;
  }
  return float_floor_op(op, x, y);
}

namespace arith_detail {

template <ArithOp op>
inline PyResult binop(const PyValue& a, const PyValue& b) {
  if (a.is(Kind::Float)) {
    if (b.is(Kind::Float)) return float_binop(op, a.as_float(), b.as_float());
    if (b.is(Kind::Int)) return float_binop(op, a.as_float(), static_cast<double>(b.as_int()));
  } else if (a.is(Kind::Int)) {
    if (b.is(Kind::Int)) return int_binop(op, a.as_int(), b.as_int());
    if (b.is(Kind::Float)) return float_binop(op, static_cast<double>(a.as_int()), b.as_float());
  }
  return arith_rows(op, a, b);
}

// Two floats are the common case of every procedure: kept small enough to
// inline at each call, the other pairs go through binop.
template <ArithOp op>
[[gnu::always_inline]] inline PyResult counted_binop(const PyValue& a, const PyValue& b) {
  if (auto step = budget_step(); !step) [[unlikely]]
    return std::unexpected(std::move(step).error());
  if (a.is(Kind::Float) && b.is(Kind::Float)) [[likely]] {
    const double x = a.as_float(), y = b.as_float();
    if constexpr (op == ArithOp::Add) return make_float(x + y);
    if constexpr (op == ArithOp::Sub) return make_float(x - y);
    if constexpr (op == ArithOp::Mul) return make_float(x * y);
    if constexpr (op == ArithOp::TrueDiv) {
      if (y != 0.0) return make_float(x / y);
    }
  }
  return binop<op>(a, b);
}

}  // namespace arith_detail

// a + b, a - b, a * b, a / b: one budget step each.
inline PyResult py_add(const PyValue& a, const PyValue& b) {
  return arith_detail::counted_binop<ArithOp::Add>(a, b);
}
inline PyResult py_sub(const PyValue& a, const PyValue& b) {
  return arith_detail::counted_binop<ArithOp::Sub>(a, b);
}
inline PyResult py_mul(const PyValue& a, const PyValue& b) {
  return arith_detail::counted_binop<ArithOp::Mul>(a, b);
}
inline PyResult py_truediv(const PyValue& a, const PyValue& b) {
  return arith_detail::counted_binop<ArithOp::TrueDiv>(a, b);
}
// a // b and a % b: no budget step.
inline PyResult py_floordiv(const PyValue& a, const PyValue& b) {
  return arith_detail::binop<ArithOp::FloorDiv>(a, b);
}
inline PyResult py_mod(const PyValue& a, const PyValue& b) {
  return arith_detail::binop<ArithOp::Mod>(a, b);
}
// The operator named by `op`, with its budget step when it has one.
PyResult py_binop(ArithOp op, const PyValue& a, const PyValue& b);

PyResult py_neg(const PyValue& x);
PyResult py_abs(const PyValue& x);
// a += b: a list extended in place by a list or tuple (and given back), else a + b.
PyResult py_iadd(const PyValue& a, const PyValue& b);

// Operand pairs of the rows (also used by powers).
using ComplexPair = std::pair<PyValue::ComplexParts, PyValue::ComplexParts>;
std::optional<std::pair<BigInteger, BigInteger>> big_int_pair(const PyValue& a, const PyValue& b);
std::optional<ComplexPair> complex_pair(const PyValue& a, const PyValue& b);
std::optional<std::pair<Rational, Rational>> fraction_pair(const PyValue& a, const PyValue& b);
std::optional<std::pair<double, double>> fraction_float_pair(const PyValue& a, const PyValue& b);

BigInteger sub_to_bigint(std::int64_t x, std::int64_t y);
// (floor quotient, remainder) of two doubles, CPython's float floor division.
std::expected<std::pair<double, double>, PyError> float_divmod(double x, double y);
// x / y by Smith's method; a zero divisor gives ZeroDivision.
std::expected<PyValue::ComplexParts, PyError> complex_quot(PyValue::ComplexParts x,
                                                           PyValue::ComplexParts y);
// |re + im*i| as math.hypot computes it; Overflow when infinite from finite parts.
std::expected<double, PyError> complex_abs(PyValue::ComplexParts z);

}  // namespace nuvo
