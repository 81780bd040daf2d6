/*
 * Gives symbolic tests short builders and turns a result back into text that shows its tree. A
 * test gets whatever tree the canonical builders return, which may differ from the one it spelled
 * out. It can then check the printed form, or call shape(), which walks the nodes recursively.
 */
#pragma once
// Short builders for symbolic tests: each goes through the canonical builders.
#include <string>
#include <vector>

#include "sym/expr.h"
#include "sym/function.h"
#include "sym/power.h"
#include "sym/print.h"

namespace nuvo::symtest {

inline Expr n(long v) { return Expr::integer(v); }
inline Expr q(long p, long d) { return Expr::ratio(p, d); }
inline Expr sym(const char* name) { return Expr::symbol(name); }
// Inline variables, so all test files in one program that include this header share one object per
// name.
inline const Expr x = Expr::symbol("x");
inline const Expr y = Expr::symbol("y");
inline const Expr z = Expr::symbol("z");
inline const Expr pi = Expr::constant(ExprKind::Pi);
inline const Expr E = Expr::constant(ExprKind::E);
inline const Expr zoo = Expr::constant(ExprKind::ComplexInfinity);
inline const Expr nan = Expr::constant(ExprKind::Undefined);

inline Expr add(std::vector<Expr> terms) { return make_sum(std::move(terms)); }
inline Expr mul(std::vector<Expr> factors) { return make_product(std::move(factors)); }
inline Expr pw(Expr b, Expr e) { return make_power(std::move(b), std::move(e)); }
// A difference is built as a sum with the second term negated, so shape() needs no case for
// subtraction.
inline Expr sub(Expr a, Expr b) { return make_sum({std::move(a), expr_neg(std::move(b))}); }
inline Expr div(Expr a, Expr b) { return expr_div(std::move(a), std::move(b)); }
inline Expr fn(ExprFunction k, Expr a) { return apply_function(k, std::move(a)); }

// The node structure, for checks the printed text cannot make:
// Add(3, x, y), Mul(6, x), Pow(x, 2), sin(x).
inline std::string shape(const Expr& e) {
  auto list = [](const char* head, const std::vector<Expr>& items) {
    std::string out = head;
    out += "(";
    // Items appear in their stored order, so a check on this text also checks term order.
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + shape(items[i]);
    return out + ")";
  };
  switch (e.kind()) {
    case ExprKind::Add: return list("Add", e.items());
    case ExprKind::Mul: return list("Mul", e.items());
    case ExprKind::Pow: return "Pow(" + shape(e.base()) + ", " + shape(e.exponent()) + ")";
    case ExprKind::Function:
      return std::string(function_name(e.function())) + "(" + shape(e.argument()) + ")";
    // Kinds without a case above, such as symbols, end the recursion here.
    default: return print_expr(e);
  }
}

}  // namespace nuvo::symtest
