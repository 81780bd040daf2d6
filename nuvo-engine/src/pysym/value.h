#pragma once
// Symbolic values in the runtime: Expr and Poly values, the conversions between
// runtime values and expressions, and the operators on symbolic operands.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "py/extension.h"
#include "py/value.h"
#include "sym/calculus.h"
#include "sym/expr.h"
#include "sym/poly.h"

namespace nuvo {

// The operations both symbolic kinds share.
struct SymbolicBox : ExtensionBox {
  std::optional<PyResult> binop(const PyValue& a, const PyValue& b, std::string_view op) const final;
  bool equals(const PyValue& a, const PyValue& b) const final;
  PyResult call_method(const PyValue& self, std::string_view name, std::span<const PyValue> args) const final;
};

struct ExprBox final : SymbolicBox {
  Expr expr;
  explicit ExprBox(Expr e) : expr(std::move(e)) {}

  std::string repr() const override;
  bool truthy() const override;
  std::expected<double, PyError> to_float() const override;
  std::optional<Rational> exact_value() const override;
  PyResult negate(const PyValue& self) const override;
};

struct PolyBox final : SymbolicBox {
  Poly poly;
  explicit PolyBox(Poly p) : poly(std::move(p)) {}

  // Poly(expression, generator, domain='QQ').
  std::string repr() const override;
  bool truthy() const override { return !poly.coefficients.empty(); }
  PyResult negate(const PyValue& self) const override;
};

PyValue make_expr(Expr e);
PyValue make_poly(Poly p);
inline const Expr& expr_of(const PyValue& v) { return v.payload<ExprBox>().expr; }
inline const Poly& poly_of(const PyValue& v) { return v.payload<PolyBox>().poly; }

// The exact expression of a number or an expression; nothing for other kinds.
std::optional<Expr> value_as_expr(const PyValue& v);
// Like value_as_expr, and a Poly gives its expression.
std::expected<Expr, PyError> to_expr(const PyValue& v);
std::expected<std::string, PyError> as_variable(const PyValue& v);
std::optional<Poly> as_poly(const std::string& generator, const PyValue& v);

// +, -, *, / and ** with an Expr or Poly operand; nothing when neither is one.
std::optional<PyResult> symbolic_binop(const PyValue& a, const PyValue& b, std::string_view op);

std::expected<SubsPair, PyError> subs_pair(const PyValue& key, const PyValue& value);
std::expected<std::vector<SubsPair>, PyError> subs_pairs(
    std::span<const std::pair<PyValue, PyValue>> pairs);

PyError eval_point_error();
PyError sign_undefined_error();
PyError missing_generator_error();

// For the output record: the value of an Expr without free symbols that
// evaluates; nothing otherwise (the printed text is used then).
std::optional<double> symbolic_output_value(const PyValue& x);
std::string symbolic_output_text(const PyValue& x);

}  // namespace nuvo
