/*
 * Differentiates, substitutes in, expands and searches expression trees by recursion over the node
 * kinds. The input is left unchanged: new nodes are built from the treated children through
 * make_sum, make_product, make_power and apply_function. differentiate takes the outer factor of
 * the chain rule from outer_derivative, expr_expand multiplies sums out with expand_product, and
 * the two searches share any_item to reach the children of a node.
 */
#include "sym/calculus.h"

#include "sym/function.h"
#include "sym/power.h"

namespace nuvo {

namespace {

using F = ExprFunction;

constexpr long kMaxExpandedPower = 64;

Expr fn(F kind, Expr a) { return apply_function(kind, std::move(a)); }

// (1 - u**2)**(-1/2), the derivative of asin.
Expr inverse_root(const Expr& u) {
  return make_power(expr_sub(Expr::integer(1), make_power(u, Expr::integer(2))), Expr::ratio(-1, 2));
}

// Gives only the outer factor of the chain rule; differentiate multiplies it by the derivative of
// u. Abs yields u/|u|, so u = -3 gives -3/3 = -1.
Expr outer_derivative(F kind, const Expr& u) {
  switch (kind) {
    case F::Sin: return fn(F::Cos, u);
    case F::Cos: return expr_neg(fn(F::Sin, u));
    case F::Tan: return expr_add(Expr::integer(1), make_power(fn(F::Tan, u), Expr::integer(2)));
    case F::Sec: return expr_mul(fn(F::Sec, u), fn(F::Tan, u));
    case F::Csc: return expr_neg(expr_mul(fn(F::Cot, u), fn(F::Csc, u)));
    case F::Cot:
      return expr_neg(expr_add(Expr::integer(1), make_power(fn(F::Cot, u), Expr::integer(2))));
    case F::Asin: return inverse_root(u);
    case F::Acos: return expr_neg(inverse_root(u));
    case F::Atan:
      return make_power(expr_add(Expr::integer(1), make_power(u, Expr::integer(2))), Expr::integer(-1));
    case F::Sinh: return fn(F::Cosh, u);
    case F::Cosh: return fn(F::Sinh, u);
    case F::Tanh: return expr_sub(Expr::integer(1), make_power(fn(F::Tanh, u), Expr::integer(2)));
    case F::Exp: return fn(F::Exp, u);
    case F::Log: return make_power(u, Expr::integer(-1));
    case F::Abs: return expr_mul(u, make_power(fn(F::Abs, u), Expr::integer(-1)));
  }
  return Expr::constant(ExprKind::Undefined);
}

// The result refers either into x or to the caller's buffer, so both must outlive it, and two
// results held together need two buffers.
const std::vector<Expr>& terms_of(const Expr& x, std::vector<Expr>& single) {
  if (x.is(ExprKind::Add)) return x.items();
  single = {x};
  return single;
}

// Looks at direct children only; going deeper is up to pred, and a leaf gives false.
bool any_item(const Expr& e, auto&& pred) {
  switch (e.kind()) {
    case ExprKind::Pow: return pred(e.base()) || pred(e.exponent());
    case ExprKind::Function: return pred(e.argument());
    case ExprKind::Add:
    case ExprKind::Mul:
      for (const Expr& item : e.items())
        if (pred(item)) return true;
      return false;
    default: return false;
  }
}

}  // namespace

Expr differentiate(const Expr& e, const std::string& name) {
  switch (e.kind()) {
    case ExprKind::Symbol: return Expr::integer(e.name() == name ? 1 : 0);
    case ExprKind::Number:
    case ExprKind::Pi:
    case ExprKind::E: return Expr::integer(0);
    case ExprKind::ComplexInfinity:
    case ExprKind::Undefined: return Expr::constant(ExprKind::Undefined);
    case ExprKind::Add: {
      std::vector<Expr> terms;
      for (const Expr& t : e.items()) terms.push_back(differentiate(t, name));
      return make_sum(std::move(terms));
    }
    case ExprKind::Mul: {
      const auto& f = e.items();
      std::vector<Expr> terms;
      // Product rule with one term for each factor whose derivative is not zero: x*sin(x) gives
      // sin(x)*1 and x*cos(x). If there is none, make_sum gets an empty list.
      for (std::size_t j = 0; j < f.size(); ++j) {
        Expr dj = differentiate(f[j], name);
        if (is_number(dj, 0)) continue;
        std::vector<Expr> factors;
        for (std::size_t i = 0; i < f.size(); ++i)
          if (i != j) factors.push_back(f[i]);
        factors.push_back(std::move(dj));
        terms.push_back(make_product(std::move(factors)));
      }
      return make_sum(std::move(terms));
    }
    case ExprKind::Pow: {
      const Expr& b = e.base();
      const Expr& x = e.exponent();
      Expr db = differentiate(b, name);
      Expr dx = differentiate(x, name);
      // A constant exponent takes the plain power rule, x**3 to 3*x**2, which keeps a logarithm of
      // the base out of the result.
      if (is_number(dx, 0))
        return make_product({x, make_power(b, expr_add(x, Expr::integer(-1))), std::move(db)});
      // The general rule is b**x * (dx*log(b) + x*db/b); a base and exponent that are both the
      // variable t give t**t * (log(t) + t/t).
      return make_product({make_power(b, x),
                           make_sum({expr_mul(std::move(dx), fn(F::Log, b)),
                                     expr_div(expr_mul(x, std::move(db)), b)})});
    }
    case ExprKind::Function: {
      Expr du = differentiate(e.argument(), name);
      // A constant argument ends here, before a rule such as 1/u is applied to it.
      if (is_number(du, 0)) return du;
      return make_product({outer_derivative(e.function(), e.argument()), std::move(du)});
    }
  }
  return Expr::constant(ExprKind::Undefined);
}

// The pairs act at once: a replacement is returned as it is and not searched again, and the first
// pair with the name wins.
Expr expr_subs(const Expr& e, std::span<const SubsPair> pairs) {
  switch (e.kind()) {
    case ExprKind::Symbol:
      for (const SubsPair& p : pairs)
        if (p.name == e.name()) return p.replacement;
      return e;
    case ExprKind::Add:
    case ExprKind::Mul: {
      std::vector<Expr> items;
      for (const Expr& item : e.items()) items.push_back(expr_subs(item, pairs));
      return e.is(ExprKind::Add) ? make_sum(std::move(items)) : make_product(std::move(items));
    }
    case ExprKind::Pow: return make_power(expr_subs(e.base(), pairs), expr_subs(e.exponent(), pairs));
    case ExprKind::Function: return apply_function(e.function(), expr_subs(e.argument(), pairs));
    default: return e;
  }
}

// Splits only a sum at the top of each operand, so both should be expanded already. (x + 1)*(x +
// 2) gives x*x, x*2, 1*x and 1*2, which make_sum gathers.
Expr expand_product(const Expr& a, const Expr& b) {
  std::vector<Expr> one_a;
  std::vector<Expr> one_b;
  const auto& ta = terms_of(a, one_a);
  const auto& tb = terms_of(b, one_b);
  std::vector<Expr> products;
  for (const Expr& u : ta)
    for (const Expr& v : tb) products.push_back(make_product({u, v}));
  return make_sum(std::move(products));
}

Expr expr_expand(const Expr& e) {
  switch (e.kind()) {
    case ExprKind::Add: {
      std::vector<Expr> terms;
      for (const Expr& t : e.items()) terms.push_back(expr_expand(t));
      return make_sum(std::move(terms));
    }
    case ExprKind::Mul: {
      Expr acc = Expr::integer(1);
      for (const Expr& f : e.items()) acc = expand_product(acc, expr_expand(f));
      return acc;
    }
    case ExprKind::Pow: {
      Expr b = expr_expand(e.base());
      const Expr& n = e.exponent();
      // Zero, negative, fractional and symbolic exponents stay powers, as do those above the
      // limit. (x + 1)**3 multiplies the base into the accumulator three times.
      if (b.is(ExprKind::Add) && is_integer_number(n) && n.value() >= 1 && n.value() <= kMaxExpandedPower) {
        Expr acc = Expr::integer(1);
        for (long k = 0; k < n.value().get_num().get_si(); ++k) acc = expand_product(acc, b);
        return acc;
      }
      return make_power(std::move(b), n);
    }
    case ExprKind::Function: return apply_function(e.function(), expr_expand(e.argument()));
    default: return e;
  }
}

// Compares whole nodes, so x + y is not found in a single sum of x, y and z.
bool expr_has(const Expr& e, const Expr& target) {
  if (expr_equal(e, target)) return true;
  return any_item(e, [&](const Expr& item) { return expr_has(item, target); });
}

// ComplexInfinity counts as undefined too, at whatever depth it stands.
bool contains_undefined(const Expr& e) {
  if (e.is(ExprKind::ComplexInfinity) || e.is(ExprKind::Undefined)) return true;
  return any_item(e, contains_undefined);
}

}  // namespace nuvo
