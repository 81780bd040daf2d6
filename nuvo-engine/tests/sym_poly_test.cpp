// Polynomial arithmetic and the conversions between polynomials and expressions.
#include <gtest/gtest.h>

#include "sym/poly.h"
#include "sym_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::symtest;

// Coefficients are given from the constant term upwards, so {-1, 1} is x - 1. The list goes
// through poly_new, which drops zeros at the high end.
Poly px(std::vector<long> c, const char* g = "x") {
  std::vector<Rational> r;
  for (long v : c) r.push_back(Rational(v));
  return poly_new(std::move(r), g);
}

// The generator is added to the text because a constant or zero polynomial would not show it
// otherwise.
std::string text(const Poly& p) { return print_expr(poly_as_expr(p)) + " in " + p.generator; }

// A missing list prints as "none" and an empty one as "[]", so the two outcomes stay distinct.
std::string texts(const std::optional<std::vector<Expr>>& list) {
  if (!list) return "none";
  std::string out;
  for (const Expr& e : *list) out += (out.empty() ? "" : ", ") + print_expr(e);
  return "[" + out + "]";
}

// The binary operations get only the coefficients of the right operand, so the result has the left
// generator: (x + 1) + (y + 2) becomes 2*x + 3 in x. Callers must settle a difference of
// generators beforehand. Making a polynomial monic divides by its leading coefficient, so 3x - 1
// gives x - 1/3.
TEST(SymPoly, Arithmetic) {
  const Poly x1 = px({1, 1});
  const struct {
    const char* what;
    Poly p;
    const char* expected;
  } cases[] = {
      {"x + -x", poly_add(px({0, 1}), px({0, -1}).coefficients), "0 in x"},
      {"trims trailing zeros", px({1, 2, 0, 0}), "2*x + 1 in x"},
      {"(x + 1) * 0 keeps the left generator", poly_mul(x1, px({}, "y").coefficients), "0 in x"},
      {"(x + 1) * (x - 1)", poly_mul(x1, px({-1, 1}).coefficients), "x**2 - 1 in x"},
      {"(x + 1) + (y + 2) in y", poly_add(x1, px({2, 1}, "y").coefficients), "2*x + 3 in x"},
      {"-(x + 1)", poly_neg(x1), "-x - 1 in x"},
      {"p**0", poly_pow(x1, 0), "1 in x"},
      {"p**3", poly_pow(x1, 3), "x**3 + 3*x**2 + 3*x + 1 in x"},
      {"monic 2x**2 + 4", poly_monic(px({4, 0, 2})), "x**2 + 2 in x"},
      {"monic 3x - 1", poly_monic(px({-1, 3})), "x - 1/3 in x"},
      {"monic 0", poly_monic(px({})), "0 in x"},
      {"diff of a constant", poly_diff(px({5})), "0 in x"},
      {"diff x**3", poly_diff(px({0, 0, 0, 1})), "3*x**2 in x"},
      {"as_expr [-1, 0, 2]", px({-1, 0, 2}), "2*x**2 - 1 in x"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.p), c.expected) << c.what;
  // Zero has the empty list as its single form, and so it has no leading coefficient.
  EXPECT_TRUE(px({0, 0}).coefficients.empty());
}

TEST(SymPoly, MonicOfZeroKeepsExpressionCoefficients) {
  // Built by hand because px() takes only whole numbers. The rational list is left empty, which
  // reads as the zero polynomial.
  Poly p{{}, "x", std::vector<Expr>{pi, n(1)}};
  const Poly m = poly_monic(p);
  ASSERT_TRUE(m.expression_coefficients.has_value());
  EXPECT_EQ(m.expression_coefficients->size(), 2u);
}

// The position in the list is the power of x, and other symbols go into the coefficients: x*(x +
// y) + 3 is x**2 + y*x + 3, hence [3, y, 1]. A negative power, or x inside a function or an
// exponent, gives no list.
TEST(SymPoly, CoefficientExprs) {
  const struct {
    const char* what;
    Expr e;
    const char* expected;
  } cases[] = {
      {"(x + 1)**2", pw(add({x, n(1)}), n(2)), "[1, 2, 1]"},
      {"y*x", mul({y, x}), "[0, y]"},
      {"sin(x)", fn(ExprFunction::Sin, x), "none"},
      {"x**513", pw(x, n(513)), "none"},
      {"x**-1", pw(x, n(-1)), "none"},
      {"2**x", pw(n(2), x), "none"},
      {"y", y, "[y]"},
      {"x*(x + y) + 3", add({mul({x, add({x, y})}), n(3)}), "[3, y, 1]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(texts(coefficient_exprs(c.e, "x")), c.expected) << c.what;
  // Powers 0 to 512 make 513 entries. This is the highest degree accepted, as x**513 is refused
  // above.
  EXPECT_EQ(coefficient_exprs(pw(x, n(512)), "x")->size(), 513u);

  auto ok = expr_to_poly(add({pw(x, n(2)), n(2)}), "x");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->coefficients, (std::vector<Rational>{Rational(2), Rational(0), Rational(1)}));
  // The two failures differ: y*x is a polynomial in x whose coefficient y is not rational, while
  // sin(x) is no polynomial in x at all.
  EXPECT_EQ(expr_to_poly(mul({y, x}), "x").error(), PolyFailure::NotRational);
  EXPECT_EQ(expr_to_poly(fn(ExprFunction::Sin, x), "x").error(), PolyFailure::NotPolynomial);
  EXPECT_TRUE(mentions_symbol(add({x, y}), "y"));
  EXPECT_FALSE(mentions_symbol(add({x, y}), "z"));
}

}  // namespace
}  // namespace nuvo
