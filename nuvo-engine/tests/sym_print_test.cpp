// The text form of expressions: order of sum terms, quotients and powers.
#include <gtest/gtest.h>

#include "sym_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::symtest;
using F = ExprFunction;

// The printed order is not the stored one: x + 1 is held as Add(1, x), while printing puts higher
// degrees first, so 1 stands before 1/x. Negative powers in a product go below the line, as in
// -2*x/(y*sqrt(z)). Standing alone, x**-2 stays a power but x**-1 becomes 1/x.
TEST(SymPrint, Texts) {
  // Used as base, divisor and argument, to show where a sum needs brackets: (x + 1)**2 does, while
  // sqrt and log supply their own.
  const Expr x1 = add({x, n(1)});
  const struct {
    Expr e;
    const char* text;
  } cases[] = {
      {n(3), "3"},
      {q(-3, 4), "-3/4"},
      {n(0), "0"},
      {pi, "pi"},
      {E, "E"},
      {zoo, "zoo"},
      {nan, "nan"},
      {add({pw(x, n(2)), x, fn(F::Sin, x), n(1)}), "x**2 + x + sin(x) + 1"},
      {sub(n(1), x), "-x + 1"},
      {sub(x, n(1)), "x - 1"},
      {sub(x, q(1, 2)), "x - 1/2"},
      {add({mul({n(2), x}), pw(x, n(2))}), "x**2 + 2*x"},
      {add({n(1), div(n(1), x)}), "1 + 1/x"},
      {div(x, n(2)), "x/2"},
      {div(expr_neg(x), n(2)), "-x/2"},
      {expr_neg(x), "-x"},
      {div(n(2), mul({x, y})), "2/(x*y)"},
      {mul({q(1, 2), pw(x, n(-1))}), "1/(2*x)"},
      {mul({n(3), pw(x, n(-2))}), "3/x**2"},
      {pw(x, n(-2)), "x**(-2)"},
      {mul({x1, add({y, n(1)})}), "(x + 1)*(y + 1)"},
      {div(n(2), x1), "2/(x + 1)"},
      {pw(x, n(-1)), "1/x"},
      {pw(x1, n(-1)), "1/(x + 1)"},
      {pw(x, q(1, 2)), "sqrt(x)"},
      {pw(x, q(-1, 2)), "1/sqrt(x)"},
      {pw(x1, q(1, 2)), "sqrt(x + 1)"},
      {pw(x, q(1, 3)), "x**(1/3)"},
      {pw(x1, n(2)), "(x + 1)**2"},
      {pw(n(-2), x), "(-2)**x"},
      {pw(q(1, 2), x), "(1/2)**x"},
      {pw(n(2), x), "2**x"},
      {pw(x, add({y, n(1)})), "x**(y + 1)"},
      {pw(fn(F::Sin, x), n(2)), "sin(x)**2"},
      {fn(F::Log, x1), "log(x + 1)"},
      {fn(F::Exp, x), "exp(x)"},
      {fn(F::Abs, x), "Abs(x)"},
      {pw(x, pi), "x**pi"},
      {pw(pw(x, n(3)), q(1, 2)), "sqrt(x**3)"},
      {pw(mul({x, pw(y, q(1, 2))}), pi), "(x*sqrt(y))**pi"},
      {pw(q(3, 2), q(1, 2)), "sqrt(3)/sqrt(2)"},
      {fn(F::Cos, div(pi, n(4))), "sqrt(2)/2"},
      {mul({n(-2), x, pw(y, n(-1)), pw(z, q(-1, 2))}), "-2*x/(y*sqrt(z))"},
      {pw(n(10), n(30)), "1000000000000000000000000000000"},
      {sym("αβ"), "αβ"},
  };
  // The structure goes into the failure message because it shows how the expression was stored
  // before printing.
  for (const auto& c : cases) EXPECT_EQ(print_expr(c.e), c.text) << shape(c.e);
}

TEST(SymPrint, TermDegree) {
  // The exponents are added and the coefficient is ignored: x**2 gives 2 and y gives 1, so the
  // degree is 3.
  EXPECT_EQ(term_degree(mul({n(3), pw(x, n(2)), y})), 3);
  // Degrees are rational, so roots and reciprocals can be ranked between whole powers.
  EXPECT_EQ(term_degree(pw(x, q(1, 2))), Rational(1, 2));
  EXPECT_EQ(term_degree(pw(x, n(-1))), -1);
  EXPECT_EQ(term_degree(fn(F::Sin, x)), 0);
  // Both have degree 0, so a further rule has to put the plain number last.
  EXPECT_TRUE(sum_term_before(pi, n(1)));
  EXPECT_FALSE(sum_term_before(n(1), pi));
  // The canonical order places pi before E, but the printing order does not follow it here.
  EXPECT_FALSE(sum_term_before(pi, E));
}

}  // namespace
}  // namespace nuvo
