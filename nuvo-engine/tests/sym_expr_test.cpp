// Canonical sums and products, the order of expressions, coefficients and the
// free symbols of an expression.
#include <gtest/gtest.h>

#include "sym_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::symtest;

// One row: a label for the failure message, the expression, and its expected structure. The
// expression is built while the table is being filled, so the canonical rewriting has already
// happened inside the builder calls by the time check() sees it.
struct Case {
  const char* what;
  Expr result;
  const char* expected;  // shape()
};

// Compares the structure text and not the printed form, so the nesting and the order of operands
// count. EXPECT_EQ lets the loop go on after a mismatch, and the label says which row failed.
void check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(shape(c.result), c.expected) << c.what;
}

// Like terms are joined by adding their coefficients: in x + 2xy + 3x the two x terms give 1 + 3 =
// 4, while xy is a different term and keeps its 2. A coefficient of zero drops the term. Adding a
// finite number leaves zoo as it is, but zoo + zoo has no defined value and becomes nan.
TEST(SymCanonical, Sums) {
  check({
      {"empty sum", add({}), "0"},
      {"x - x", sub(x, x), "0"},
      {"x + (-1)*x + 5", add({x, mul({n(-1), x}), n(5)}), "5"},
      {"1/2 + 1/3", add({q(1, 2), q(1, 3)}), "5/6"},
      {"3 + y + x", add({n(3), y, x}), "Add(3, x, y)"},
      {"x + x", add({x, x}), "Mul(2, x)"},
      {"2x - 2x + 3", add({mul({n(2), x}), mul({n(-2), x}), n(3)}), "3"},
      {"(x + 1) + (x - 1)", add({add({x, n(1)}), sub(x, n(1))}), "Mul(2, x)"},
      {"x + 2xy + 3x", add({x, mul({n(2), x, y}), mul({n(3), x})}),
       "Add(Mul(2, x, y), Mul(4, x))"},
      {"zoo + zoo", add({zoo, zoo}), "nan"},
      {"zoo + 1", add({zoo, n(1)}), "zoo"},
      {"nan + zoo", add({nan, zoo}), "nan"},
  });
  // Both orders of building end in the same sorted sum, which is what lets a structural comparison
  // stand for equality.
  EXPECT_TRUE(expr_equal(add({x, y}), add({y, x})));
  EXPECT_FALSE(expr_equal(add({x, y}), add({x, z})));
}

// Equal bases add their exponents, so x * x**-1 becomes x**0 = 1, and E counts as exp(1), so E*E
// is exp(2). A numeric factor is spread over a sum, but two sums are not multiplied out. Zero
// times zoo is nan and not 0, so the zero rule must not run before the check for zoo.
TEST(SymCanonical, Products) {
  check({
      {"empty product", mul({}), "1"},
      {"2*(3*x)", mul({n(2), mul({n(3), x})}), "Mul(6, x)"},
      {"2*(x + y)", mul({n(2), add({x, y})}), "Add(Mul(2, x), Mul(2, y))"},
      {"1*(x + y)", mul({n(1), add({x, y})}), "Add(x, y)"},
      {"0*x", mul({n(0), x}), "0"},
      {"0*zoo", mul({n(0), zoo}), "nan"},
      {"zoo*x", mul({zoo, x}), "zoo"},
      {"x*x", mul({x, x}), "Pow(x, 2)"},
      {"x*x**-1", mul({x, pw(x, n(-1))}), "1"},
      {"exp(x)*exp(-x)", mul({fn(ExprFunction::Exp, x), fn(ExprFunction::Exp, expr_neg(x))}), "1"},
      {"exp(a)*exp(b)", mul({fn(ExprFunction::Exp, x), fn(ExprFunction::Exp, y)}),
       "exp(Add(x, y))"},
      {"E*exp(x)", mul({E, fn(ExprFunction::Exp, x)}), "exp(Add(1, x))"},
      {"E*E", mul({E, E}), "exp(2)"},
      {"(x + 1)*(x + 2) stays", mul({add({x, n(1)}), add({x, n(2)})}),
       "Mul(Add(1, x), Add(2, x))"},
      {"y*2*x", mul({y, n(2), x}), "Mul(2, x, y)"},
      {"sqrt(2)*sqrt(2)", mul({expr_sqrt(n(2)), expr_sqrt(n(2))}), "2"},
      {"the roots of (3/2)**(1/2) are sorted in a product", mul({pw(q(3, 2), q(1, 2)), y}),
       "Mul(1/2, y, Pow(2, 1/2), Pow(3, 1/2))"},
  });
}

TEST(SymCanonical, Order) {
  // Each row is strictly before the next.
  const std::vector<Expr> ascending = {
      q(-1, 2), n(0), q(1, 3), n(2), pi, E, x, sym("x1"), y, add({x, n(1)}), mul({n(2), x}),
      pw(x, n(2)), fn(ExprFunction::Sin, x), fn(ExprFunction::Cos, x), zoo, nan,
  };
  // The bound is written i + 1 < size because the body reads the next element as well.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    // Neighbours are compared in both directions: a sort needs the answer to flip sign when the
    // arguments are swapped.
    EXPECT_EQ(expr_order(ascending[i], ascending[i + 1]), -1) << i;
    EXPECT_EQ(expr_order(ascending[i + 1], ascending[i]), 1) << i;
    // A clone must compare as 0, so that equal expressions held separately count as the same term.
    EXPECT_EQ(expr_order(ascending[i], clone_expr(ascending[i])), 0) << i;
  }
  // A list that is a prefix of another is the smaller one.
  EXPECT_EQ(expr_order(mul({x, y}), mul({x, y, z})), -1);
}

// The coefficient times the rest gives back the input: -3 and x*y for -3*x*y. A bare symbol has
// the implied coefficient 1.
TEST(SymCanonical, SplitCoefficient) {
  auto [c1, r1] = split_coefficient(mul({n(-3), x, y}));
  EXPECT_EQ(c1, -3);
  EXPECT_EQ(shape(r1), "Mul(x, y)");
  auto [c2, r2] = split_coefficient(x);
  EXPECT_EQ(c2, 1);
  EXPECT_EQ(shape(r2), "x");
  // A plain number is wholly coefficient, and the rest is the expression 1, so 5 * 1 still gives
  // the input.
  auto [c3, r3] = split_coefficient(n(5));
  EXPECT_EQ(c3, 5);
  EXPECT_EQ(shape(r3), "1");
}

// x occurs twice and y is written first, yet the names come out once and in sorted order.
// Constants such as pi are not symbols.
TEST(SymCanonical, CollectSymbols) {
  std::vector<std::string> names;
  collect_symbols(add({mul({y, x}), pw(x, z)}), names);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_TRUE(has_no_symbols(add({pi, fn(ExprFunction::Sin, n(2))})));
  EXPECT_FALSE(has_no_symbols(fn(ExprFunction::Log, x)));
}

TEST(SymCanonical, PolyTermWalk) {
  // The index is the power, lowest first: 3 + 0*x - x**2/2 + x**3.
  const std::vector<Rational> coefficients = {Rational(3), Rational(0), Rational(-1, 2), Rational(1)};
  PolyTermWalk walk{coefficients, 0, x};
  std::vector<std::string> terms;
  while (auto t = next_poly_term(walk)) terms.push_back(print_expr(*t));
  // The zero coefficient at power 1 yields no term. An empty result ends the walk, so a zero must
  // be skipped and not reported as the end.
  EXPECT_EQ(terms, (std::vector<std::string>{"3", "-x**2/2", "x**3"}));
}

}  // namespace
}  // namespace nuvo
