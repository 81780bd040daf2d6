/*
 * Boxes Expr and Poly values for the runtime and carries operators, comparison and conversions
 * between runtime values and expressions. value_as_expr is the base conversion; to_expr adds Poly
 * operands and an error, and as_poly goes on from it to a polynomial. Operators enter through
 * SymbolicBox::binop and symbolic_binop, which hands over to poly_binop as soon as one operand is
 * a Poly. Method calls leave for symbolic_method.
 */
#include "pysym/value.h"

#include <cmath>

#include "py/arith.h"
#include "py/convert.h"
#include "pysym/calls.h"
#include "sym/eval.h"
#include "sym/power.h"
#include "sym/print.h"

namespace nuvo {

namespace {

// A larger exponent is no error: poly_binop then falls back to a power of expressions.
constexpr long kMaxPolyPower = 512;

bool is_whole_in(const Expr& e, long hi) {
  return is_integer_number(e) && e.value() >= 0 && e.value() <= hi;
}

PyResult expr_value(Expr e) { return make_expr(std::move(e)); }

// A zero divisor gives ComplexInfinity instead of an error, and is caught before expr_div sees it.
Expr quotient(Expr a, Expr b) {
  if (is_number(b, 0)) return Expr::constant(ExprKind::ComplexInfinity);
  return expr_div(std::move(a), std::move(b));
}

// Tries to stay within polynomials and otherwise falls back to expressions, so the result may be a
// Poly or an Expr. Division takes the fallback directly, as does a sum or product whose other
// operand does not convert, such as sin(x) next to a Poly in x.
PyResult poly_binop(const PyValue& a, const PyValue& b, std::string_view op) {
  const std::string& g = a.is(Kind::Poly) ? poly_of(a).generator : poly_of(b).generator;
  if (op == "+" || op == "-" || op == "*") {
    auto pa = as_poly(g, a);
    auto pb = as_poly(g, b);
    if (pa && pb) {
      if (op == "+") return make_poly(poly_add(*pa, pb->coefficients));
      if (op == "-") return make_poly(poly_add(*pa, poly_neg(*pb).coefficients));
      return make_poly(poly_mul(*pa, pb->coefficients));
    }
  } else if (op == "**" && a.is(Kind::Poly)) {
    auto n = value_as_expr(b);
    // The range check comes before the narrowing, so the cast to unsigned loses nothing.
    if (n && is_whole_in(*n, kMaxPolyPower))
      return make_poly(poly_pow(poly_of(a), static_cast<unsigned>(n->value().get_num().get_ui())));
  }
  NUVO_TRY(x, to_expr(a));
  NUVO_TRY(y, to_expr(b));
  if (op == "*") return expr_value(expr_mul(std::move(x), std::move(y)));
  if (op == "+") return expr_value(expr_add(std::move(x), std::move(y)));
  if (op == "-") return expr_value(expr_sub(std::move(x), std::move(y)));
  if (op == "/") return expr_value(quotient(std::move(x), std::move(y)));
  return expr_value(make_power(std::move(x), std::move(y)));
}

}  // namespace

PyValue make_expr(Expr e) { return PyValue::boxed(Kind::Expr, new ExprBox(std::move(e))); }
PyValue make_poly(Poly p) { return PyValue::boxed(Kind::Poly, new PolyBox(std::move(p))); }

std::optional<Expr> value_as_expr(const PyValue& v) {
  switch (v.kind()) {
    case Kind::Bool:
    case Kind::Int: return Expr::integer(v.as_int());
    case Kind::BigInt: return Expr::number(Rational(bigint_value(v)));
    case Kind::Float: {
      // Infinity and NaN have no rational value. A finite float becomes a rational number, 0.5 for
      // example 1/2.
      if (!std::isfinite(v.as_float())) return std::nullopt;
      auto exact = fraction_from_float(v.as_float());
      if (!exact) return std::nullopt;
      return Expr::number(std::move(*exact));
    }
    case Kind::Fraction: return Expr::number(fraction_value(v));
    case Kind::Expr: return expr_of(v);
    default: return std::nullopt;
  }
}

std::expected<Expr, PyError> to_expr(const PyValue& v) {
  if (v.is(Kind::Poly)) return poly_as_expr(poly_of(v));
  if (auto e = value_as_expr(v)) return std::move(*e);
  return std::unexpected(type_error("cannot use " + std::string(type_name(v.kind())) + " as an expression"));
}

// A str is taken whole as the name, without parsing; an Expr counts only when it is a bare symbol,
// so x + 1 is refused.
std::expected<std::string, PyError> as_variable(const PyValue& v) {
  if (v.is(Kind::Str)) return str_text(v);
  if (v.is(Kind::Expr) && expr_of(v).is(ExprKind::Symbol)) return expr_of(v).name();
  return std::unexpected(type_error("a variable is expected"));
}

std::optional<Poly> as_poly(const std::string& generator, const PyValue& v) {
  if (v.is(Kind::Poly)) return poly_of(v);
  auto e = value_as_expr(v);
  if (!e) return std::nullopt;
  auto p = expr_to_poly(*e, generator);
  if (!p) return std::nullopt;
  return std::move(*p);
}

// An empty optional says that neither operand is symbolic, which differs from an error held inside
// it. Poly goes first because value_as_expr returns nothing for that kind.
std::optional<PyResult> symbolic_binop(const PyValue& a, const PyValue& b, std::string_view op) {
  if (a.is(Kind::Poly) || b.is(Kind::Poly)) return poly_binop(a, b, op);
  if (!a.is(Kind::Expr) && !b.is(Kind::Expr)) return std::nullopt;
  auto x = value_as_expr(a);
  auto y = value_as_expr(b);
  if (!x || !y) return std::unexpected(unsupported_operand(op));
  if (op == "/") return expr_value(quotient(std::move(*x), std::move(*y)));
  if (op == "*") return expr_value(expr_mul(std::move(*x), std::move(*y)));
  if (op == "-") return expr_value(expr_sub(std::move(*x), std::move(*y)));
  if (op == "+") return expr_value(expr_add(std::move(*x), std::move(*y)));
  // Whatever operator is left counts as a power, so a new one needs its own test above.
  return expr_value(make_power(std::move(*x), std::move(*y)));
}

std::expected<SubsPair, PyError> subs_pair(const PyValue& key, const PyValue& value) {
  NUVO_TRY(name, as_variable(key));
  NUVO_TRY(replacement, to_expr(value));
  return SubsPair{std::move(name), std::move(replacement)};
}

// The order of the pairs is kept and matters: the keys x and "x" give the same name, and expr_subs
// uses the first pair that fits.
std::expected<std::vector<SubsPair>, PyError> subs_pairs(
    std::span<const std::pair<PyValue, PyValue>> pairs) {
  std::vector<SubsPair> out;
  for (const auto& [key, value] : pairs) {
    NUVO_TRY(pair, subs_pair(key, value));
    out.push_back(std::move(pair));
  }
  return out;
}

PyError eval_point_error() { return type_error("eval() needs a point"); }
PyError sign_undefined_error() { return unsupported("sign"); }
PyError missing_generator_error() { return unsupported("Poly without a generator"); }

std::optional<PyResult> SymbolicBox::binop(const PyValue& a, const PyValue& b, std::string_view op) const {
  return symbolic_binop(a, b, op);
}

PyResult SymbolicBox::call_method(const PyValue& self, std::string_view name, std::span<const PyValue> args) const {
  return symbolic_method(self, name, args);
}

bool SymbolicBox::equals(const PyValue& a, const PyValue& b) const {
  if (a.is(Kind::Poly) && b.is(Kind::Poly)) {
    const Poly& p = poly_of(a);
    const Poly& q = poly_of(b);
    if (p.generator != q.generator || p.coefficients != q.coefficients) return false;
    // A Poly with expression coefficients, as poly_call builds it, has an empty rational list just
    // like the zero polynomial, so the comparison above cannot tell the two apart.
    if (p.expression_coefficients.has_value() != q.expression_coefficients.has_value()) return false;
    return !p.expression_coefficients ||
           std::ranges::equal(*p.expression_coefficients, *q.expression_coefficients, expr_equal);
  }
  // A Poly never equals an expression, even one with the same terms.
  if (a.is(Kind::Poly) || b.is(Kind::Poly)) return false;
  auto x = value_as_expr(a);
  auto y = value_as_expr(b);
  return x && y && expr_equal(*x, *y);
}

std::string ExprBox::repr() const { return print_expr(expr); }

// Only the number 0 is false; a symbolic expression that merely evaluates to zero is true.
bool ExprBox::truthy() const { return !is_number(expr, 0); }

std::expected<double, PyError> ExprBox::to_float() const {
  if (auto d = evalf_expr(expr, no_symbol_values)) return *d;
  return std::unexpected(type_error("Cannot convert expression to float"));
}

std::optional<Rational> ExprBox::exact_value() const {
  if (expr.is(ExprKind::Number)) return expr.value();
  return std::nullopt;
}

PyResult ExprBox::negate(const PyValue&) const { return make_expr(expr_neg(expr)); }

std::string PolyBox::repr() const {
  return "Poly(" + print_expr(poly_as_expr(poly)) + ", " + poly.generator + ", domain='QQ')";
}

PyResult PolyBox::negate(const PyValue&) const { return make_poly(poly_neg(poly)); }

std::optional<double> symbolic_output_value(const PyValue& x) {
  if (!x.is(Kind::Expr) || !has_no_symbols(expr_of(x))) return std::nullopt;
  return evalf_expr(expr_of(x), no_symbol_values);
}

std::string symbolic_output_text(const PyValue& x) {
  return print_expr(x.is(Kind::Expr) ? expr_of(x) : poly_as_expr(poly_of(x)));
}

}  // namespace nuvo
