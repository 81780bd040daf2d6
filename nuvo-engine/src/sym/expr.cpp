/*
 * Builds, orders and compares expression trees and keeps them canonical. The static factories only
 * wrap a payload in a counted node; make_sum and make_product do the real work. They flatten
 * nested operands, settle Undefined and infinity, collect like terms or equal bases in a map
 * ordered by expr_order, and emit sorted nodes. The two call each other, through merged exponents
 * and distributed coefficients, and make_product hands each collected base to make_power.
 */
#include "sym/expr.h"

#include <algorithm>
#include <map>

#include "sym/function.h"
#include "sym/power.h"

namespace nuvo {

namespace {

struct NameNode final : ExprNode {
  std::string name;
  explicit NameNode(std::string n) : name(std::move(n)) {}
};

struct ListNode final : ExprNode {
  std::vector<Expr> items;
  explicit ListNode(std::vector<Expr> v) : items(std::move(v)) {}
};

struct PowNode final : ExprNode {
  Expr base;
  Expr exponent;
  PowNode(Expr b, Expr e) : base(std::move(b)), exponent(std::move(e)) {}
};

struct ArgNode final : ExprNode {
  Expr argument;
  explicit ArgNode(Expr a) : argument(std::move(a)) {}
};

// The cast is unchecked: N must match the kind tag set by the factory. Kinds without a payload
// node, such as Number and Pi, hold a null pointer, so their node must not be read.
template <class N>
const N& node_of(const Expr& x) {
  return *static_cast<const N*>(x.node());
}

// Expressions for which expr_order gives 0 share one map slot; that is how like terms and equal
// bases meet in the builders.
struct ExprLess {
  bool operator()(const Expr& a, const Expr& b) const { return expr_order(a, b) < 0; }
};

void stable_sort_exprs(std::vector<Expr>& items) { std::ranges::stable_sort(items, ExprLess{}); }

// GMP's cmp and string compare may return any magnitude, while expr_order promises -1, 0 or 1.
int sign_of(int c) { return (c > 0) - (c < 0); }

}  // namespace

// Looks the name up by position, so the array must follow the enumerators of ExprFunction one for
// one.
std::string_view function_name(ExprFunction kind) {
  static constexpr std::string_view names[] = {
      "sin", "cos", "tan", "sec", "csc", "cot", "asin", "acos",
      "atan", "sinh", "cosh", "tanh", "exp", "log", "Abs",
  };
  return names[static_cast<unsigned>(kind)];
}

// Stores the value as given, so it must already be reduced: GMP's equality and the denominator
// test in is_integer_number depend on that.
Expr Expr::number(Rational value) {
  Expr x;
  x.number_ = std::move(value);
  return x;
}

Expr Expr::integer(long value) { return number(Rational(value)); }

Expr Expr::ratio(long numerator, long denominator) {
  return number(make_rational(numerator, denominator));
}

// Sets only the tag, so it suits just the kinds that carry no node.
Expr Expr::constant(ExprKind kind) {
  Expr x;
  x.kind_ = kind;
  return x;
}

Expr Expr::symbol(std::string name) {
  Expr x;
  x.kind_ = ExprKind::Symbol;
  // A new node starts with refs at 1, and NodeRef takes that reference over without counting up.
  x.node_ = NodeRef(new NameNode(std::move(name)));
  return x;
}

Expr Expr::add_node(std::vector<Expr> terms) {
  Expr x;
  x.kind_ = ExprKind::Add;
  x.node_ = NodeRef(new ListNode(std::move(terms)));
  return x;
}

Expr Expr::mul_node(std::vector<Expr> factors) {
  Expr x;
  x.kind_ = ExprKind::Mul;
  x.node_ = NodeRef(new ListNode(std::move(factors)));
  return x;
}

Expr Expr::pow_node(Expr base, Expr exponent) {
  Expr x;
  x.kind_ = ExprKind::Pow;
  x.node_ = NodeRef(new PowNode(std::move(base), std::move(exponent)));
  return x;
}

Expr Expr::function_node(ExprFunction kind, Expr argument) {
  Expr x;
  x.kind_ = ExprKind::Function;
  x.function_ = kind;
  x.node_ = NodeRef(new ArgNode(std::move(argument)));
  return x;
}

const std::string& Expr::name() const { return node_of<NameNode>(*this).name; }
const std::vector<Expr>& Expr::items() const { return node_of<ListNode>(*this).items; }
const Expr& Expr::base() const { return node_of<PowNode>(*this).base; }
const Expr& Expr::exponent() const { return node_of<PowNode>(*this).exponent; }
const Expr& Expr::argument() const { return node_of<ArgNode>(*this).argument; }

int expr_order(const Expr& a, const Expr& b) {
  // The kind decides first and Number is the lowest kind, so a sort puts a number ahead of all
  // other items.
  if (a.kind() != b.kind()) return a.kind() < b.kind() ? -1 : 1;
  switch (a.kind()) {
    case ExprKind::Number: return sign_of(cmp(a.value(), b.value()));
    case ExprKind::Symbol: {
      // Byte order over the common length, then the shorter name first.
      const int c = a.name().compare(b.name());
      return sign_of(c);
    }
    case ExprKind::Add:
    case ExprKind::Mul: {
      const auto& x = a.items();
      const auto& y = b.items();
      const std::size_t n = std::min(x.size(), y.size());
      for (std::size_t i = 0; i < n; ++i)
        if (const int c = expr_order(x[i], y[i])) return c;
      // When one list is a prefix of the other, the shorter goes first: x + y precedes x + y + z.
      return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    case ExprKind::Pow:
      if (const int c = expr_order(a.base(), b.base())) return c;
      return expr_order(a.exponent(), b.exponent());
    case ExprKind::Function:
      if (a.function() != b.function()) return a.function() < b.function() ? -1 : 1;
      return expr_order(a.argument(), b.argument());
    // The remaining kinds have no payload, so two of the same kind are equal.
    default: return 0;
  }
}

bool expr_equal(const Expr& a, const Expr& b) {
  if (a.kind() != b.kind()) return false;
  // Shared nodes are equal without a walk. The null test matters: the Numbers 2 and 3 both have a
  // null node and must still be compared by value.
  if (a.node() && a.node() == b.node()) return true;
  switch (a.kind()) {
    case ExprKind::Number: return a.value() == b.value();
    case ExprKind::Symbol: return a.name() == b.name();
    case ExprKind::Add:
    case ExprKind::Mul:
      return std::ranges::equal(a.items(), b.items(), expr_equal);
    case ExprKind::Pow:
      return expr_equal(a.base(), b.base()) && expr_equal(a.exponent(), b.exponent());
    case ExprKind::Function:
      return a.function() == b.function() && expr_equal(a.argument(), b.argument());
    default: return true;
  }
}

bool is_number(const Expr& x, long value) { return x.is(ExprKind::Number) && x.value() == value; }

bool is_integer_number(const Expr& x) {
  return x.is(ExprKind::Number) && x.value().get_den() == 1;
}

Rational ratio_abs(const Rational& r) { return abs(r); }

Rational make_rational(long numerator, long denominator) {
  // The two-argument constructor does not reduce; canonicalize does, and moves the sign up: 2/-4
  // becomes -1/2. The denominator must not be zero.
  Rational r(numerator, denominator);
  r.canonicalize();
  return r;
}

std::pair<Rational, Expr> split_coefficient(const Expr& x) {
  if (x.is(ExprKind::Number)) return {x.value(), Expr::integer(1)};
  // Looks for the coefficient only at the front, where make_product puts it. 3*x*y splits into 3
  // and x*y. With two factors the other one is returned bare, so 3*x gives the same rest as a lone
  // x and the two can be collected.
  if (x.is(ExprKind::Mul) && x.items().front().is(ExprKind::Number)) {
    const auto& f = x.items();
    if (f.size() == 2) return {f[0].value(), f[1]};
    return {f[0].value(), Expr::mul_node(std::vector<Expr>(f.begin() + 1, f.end()))};
  }
  return {Rational(1), x};
}

// Inverse of split_coefficient. A Mul passed as t must not start with a number of its own, because
// the coefficient is put in front without merging.
Expr scale_term(Rational c, Expr t) {
  if (c == 0) return Expr::integer(0);
  if (is_one_number(t)) return Expr::number(std::move(c));
  if (c == 1) return t;
  if (t.is(ExprKind::Add)) {
    std::vector<Expr> terms;
    terms.reserve(t.items().size());
    // Uses make_product, since a term may bring its own coefficient: 2 times 3*x + 1 gives 6*x +
    // 2.
    for (const Expr& u : t.items()) terms.push_back(make_product({Expr::number(c), u}));
    return make_sum(std::move(terms));
  }
  std::vector<Expr> factors{Expr::number(std::move(c))};
  if (t.is(ExprKind::Mul))
    factors.insert(factors.end(), t.items().begin(), t.items().end());
  else
    factors.push_back(std::move(t));
  return Expr::mul_node(std::move(factors));
}

Expr make_sum(std::vector<Expr> terms) {
  std::vector<Expr> flat;
  flat.reserve(terms.size());
  for (Expr& t : terms) {
    // Only one level is opened, which relies on the terms of an Add not being Adds themselves.
    if (t.is(ExprKind::Add))
      flat.insert(flat.end(), t.items().begin(), t.items().end());
    else
      flat.push_back(std::move(t));
  }
  int infinities = 0;
  for (const Expr& t : flat) {
    // Returning from inside the loop lets an Undefined in any position win over the infinities
    // counted so far.
    if (t.is(ExprKind::Undefined)) return Expr::constant(ExprKind::Undefined);
    if (t.is(ExprKind::ComplexInfinity)) ++infinities;
  }
  // Two complex infinities have no defined sum; a single one absorbs the finite terms.
  if (infinities >= 2) return Expr::constant(ExprKind::Undefined);
  if (infinities == 1) return Expr::constant(ExprKind::ComplexInfinity);

  Rational numeric(0);
  std::map<Expr, Rational, ExprLess> collected;
  for (const Expr& t : flat) {
    if (t.is(ExprKind::Number)) {
      numeric += t.value();
      continue;
    }
    // A new slot starts at 0, so x + 2*x + 3 + 1/2 ends with 3 under x and 7/2 in numeric.
    auto [coefficient, rest] = split_coefficient(t);
    collected[std::move(rest)] += coefficient;
  }
  std::vector<Expr> out;
  if (numeric != 0) out.push_back(Expr::number(std::move(numeric)));
  // Terms that cancelled are dropped here, so x - x leaves out empty and gives 0.
  for (auto& [rest, coefficient] : collected)
    if (coefficient != 0) out.push_back(scale_term(coefficient, rest));
  if (out.empty()) return Expr::integer(0);
  if (out.size() == 1) return std::move(out.front());
  // The map was ordered by the rest without its coefficient, which is not the order of the
  // finished terms: from 2*x + y it yields 2*x first, but y is a Symbol and must precede a Mul.
  stable_sort_exprs(out);
  return Expr::add_node(std::move(out));
}

Expr make_product(std::vector<Expr> factors) {
  std::vector<Expr> flat;
  flat.reserve(factors.size());
  for (Expr& f : factors) {
    if (f.is(ExprKind::Mul))
      flat.insert(flat.end(), f.items().begin(), f.items().end());
    else
      flat.push_back(std::move(f));
  }
  bool zero = false;
  bool infinite = false;
  // The loop runs to the end before zero is acted on, because a later Undefined must win and 0
  // times infinity is Undefined, not 0.
  for (const Expr& f : flat) {
    if (f.is(ExprKind::Undefined)) return Expr::constant(ExprKind::Undefined);
    zero = zero || is_number(f, 0);
    infinite = infinite || f.is(ExprKind::ComplexInfinity);
  }
  if (infinite) return Expr::constant(zero ? ExprKind::Undefined : ExprKind::ComplexInfinity);
  if (zero) return Expr::integer(0);

  Rational coefficient(1);
  std::map<Expr, std::vector<Expr>, ExprLess> powers;
  // Each base gathers its exponents: x * x^2 stores 1 and 2 under x. An exp factor is filed under
  // E, so exp(x) * exp(y) becomes one power of E with exponent x + y.
  for (Expr& f : flat) {
    if (f.is(ExprKind::Number))
      coefficient *= f.value();
    else if (f.is(ExprKind::Pow))
      powers[f.base()].push_back(f.exponent());
    else if (f.is(ExprKind::Function) && f.function() == ExprFunction::Exp)
      powers[Expr::constant(ExprKind::E)].push_back(f.argument());
    else
      powers[std::move(f)].push_back(Expr::integer(1));
  }
  std::vector<Expr> out;
  for (auto& [base, exponents] : powers) {
    // Numeric bases come through here too: 2^(1/2) * 2^(1/2) asks for 2 to the power 1, and a
    // Number result joins the coefficient.
    Expr power = make_power(base, make_sum(std::move(exponents)));
    if (power.is(ExprKind::Number)) {
      coefficient *= power.value();
    } else if (power.is(ExprKind::Mul)) {
      // A power that comes back as a Mul is spliced in, so no Mul is nested; its leading number
      // moves to the coefficient.
      const auto& f = power.items();
      auto rest = f.begin();
      if (rest->is(ExprKind::Number)) coefficient *= (rest++)->value();
      out.insert(out.end(), rest, f.end());
    } else if (power.is(ExprKind::ComplexInfinity)) {
      return power;
    } else {
      out.push_back(std::move(power));
    }
  }
  if (coefficient == 0) return Expr::integer(0);
  // The coefficient stays out of the sort and is inserted in front at the end, where
  // split_coefficient expects it.
  stable_sort_exprs(out);
  if (out.empty()) return Expr::number(std::move(coefficient));
  if (out.size() == 1) {
    if (coefficient == 1) return std::move(out.front());
    // A number is distributed only over a lone sum: 2*(x + 1) becomes 2*x + 2, while 2*y*(x + 1)
    // stays factored.
    if (out.front().is(ExprKind::Add)) {
      std::vector<Expr> terms;
      for (const Expr& t : out.front().items())
        terms.push_back(make_product({Expr::number(coefficient), t}));
      return make_sum(std::move(terms));
    }
  }
  // At least two factors remain here: a lone factor with coefficient 1 has already been returned
  // as itself.
  if (coefficient != 1) out.insert(out.begin(), Expr::number(std::move(coefficient)));
  return Expr::mul_node(std::move(out));
}

Expr expr_add(Expr a, Expr b) { return make_sum({std::move(a), std::move(b)}); }

// Subtraction is a sum with -1 times b, so equal parts of a and b cancel in make_sum.
Expr expr_sub(Expr a, Expr b) { return make_sum({std::move(a), expr_neg(std::move(b))}); }

Expr expr_mul(Expr a, Expr b) { return make_product({std::move(a), std::move(b)}); }

// Division is a product with b^-1, so a zero divisor is left to make_power.
Expr expr_div(Expr a, Expr b) {
  return make_product({std::move(a), make_power(std::move(b), Expr::integer(-1))});
}

Expr expr_neg(Expr x) { return make_product({Expr::integer(-1), std::move(x)}); }

// The exponent 1/2 is also the form the numeric evaluator recognises as a square root.
Expr expr_sqrt(Expr x) { return make_power(std::move(x), Expr::ratio(1, 2)); }

void collect_symbols(const Expr& x, std::vector<std::string>& names) {
  switch (x.kind()) {
    case ExprKind::Symbol:
      if (std::ranges::find(names, x.name()) == names.end()) names.push_back(x.name());
      break;
    case ExprKind::Pow:
      collect_symbols(x.base(), names);
      collect_symbols(x.exponent(), names);
      break;
    case ExprKind::Function: collect_symbols(x.argument(), names); break;
    case ExprKind::Add:
    case ExprKind::Mul:
      for (const Expr& item : x.items()) collect_symbols(item, names);
      break;
    default: break;
  }
}

bool has_no_symbols(const Expr& x) {
  std::vector<std::string> names;
  collect_symbols(x, names);
  return names.empty();
}

std::optional<Expr> next_poly_term(PolyTermWalk& walk) {
  while (walk.degree < walk.coefficients.size()) {
    // The degree advances before the zero test, so the next call resumes after this one. With
    // coefficients 5, 0, 3 the second call skips degree 1, returns the term of degree 2 and leaves
    // degree at 3; the third returns nothing.
    const std::size_t d = walk.degree++;
    const Rational& c = walk.coefficients[d];
    if (c == 0) continue;
    return make_product({Expr::number(c), make_power(walk.generator, Expr::integer(static_cast<long>(d)))});
  }
  return std::nullopt;
}

}  // namespace nuvo
