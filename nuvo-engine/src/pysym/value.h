#pragma once
// Symbolic values in the runtime: Expr and Poly values, the conversions between
// runtime values and expressions, and the operators on symbolic operands.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "py/value.h"
#include "sym/calculus.h"
#include "sym/expr.h"
#include "sym/poly.h"

namespace nuvo {

struct ExprBox final : Box {
  Expr expr;
  explicit ExprBox(Expr e) : expr(std::move(e)) {}
};

struct PolyBox final : Box {
  Poly poly;
  explicit PolyBox(Poly p) : poly(std::move(p)) {}
};

PyValue make_expr(Expr e);
PyValue make_poly(Poly p);
inline const Expr& expr_of(const PyValue& v) { return v.payload<ExprBox>().expr; }
inline const Poly& poly_of(const PyValue& v) { return v.payload<PolyBox>().poly; }
inline bool is_symbolic(const PyValue& v) { return v.is(Kind::Expr) || v.is(Kind::Poly); }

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

// The runtime's hand-overs for symbolic values.
PyResult symbolic_neg(const PyValue& x);
bool symbolic_truthy(const PyValue& x);
bool symbolic_equal(const PyValue& a, const PyValue& b);
std::expected<double, PyError> expr_to_float(const Expr& e);
// The printed expression of an Expr, the Poly(...) text of a Poly.
std::string symbolic_repr(const PyValue& x);
// For the output record: the value of an Expr without free symbols that
// evaluates; nothing otherwise (the printed text is used then).
std::optional<double> symbolic_output_value(const PyValue& x);
std::string symbolic_output_text(const PyValue& x);

}  // namespace nuvo
