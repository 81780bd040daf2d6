// Canonical powers, exact roots of rationals and the exact values of the
// elementary functions.
#include <gtest/gtest.h>

#include "sym_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::symtest;
using F = ExprFunction;

// A row pairs a built expression with its structure text. The structure is used because printing
// would hide differences such as 2**(-1/2) against 1/2 * 2**(1/2).
struct Case {
  const char* what;
  Expr result;
  const char* expected;  // shape()
};

// Keeps going after a mismatch, so one run shows every row that a changed rule affects.
void check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(shape(c.result), c.expected) << c.what;
}

// An exponent one above the largest signed 64-bit integer, for the paths that cannot convert the
// exponent to a machine integer.
Expr big_exponent() {
  Rational r;
  // Only the numerator is set. The denominator of a new rational is 1, so the fraction is already
  // in lowest terms.
  r.get_num() = BigInteger("9223372036854775808");  // 2**63
  return Expr::number(r);
}

// 0**x stays a power because the answer depends on the sign of x: 0**2 is 0 and 0**-1 is zoo. The
// square root of x**2 is Abs(x), since x may be negative, while that of x**4 is x**2, which cannot
// be. For x**3 neither holds and the power stays nested. A whole exponent is spread over a
// product, so (2*x)**2 becomes 4*x**2, but a sum is not expanded. The power 0 gives 1 even for
// zoo, but not for nan.
TEST(SymPower, Rules) {
  check({
      {"x**0", pw(x, n(0)), "1"},
      {"zoo**0", pw(zoo, n(0)), "1"},
      {"nan**0", pw(nan, n(0)), "nan"},
      {"x**1", pw(x, n(1)), "x"},
      {"1**x", pw(n(1), x), "1"},
      {"0**x", pw(n(0), x), "Pow(0, x)"},
      {"0**2", pw(n(0), n(2)), "0"},
      {"0**-1", pw(n(0), n(-1)), "zoo"},
      {"0**(1/2)", pw(n(0), q(1, 2)), "0"},
      {"0**(-1/2)", pw(n(0), q(-1, 2)), "zoo"},
      {"0**(2**63)", pw(n(0), big_exponent()), "0"},
      {"E**x", pw(E, x), "exp(x)"},
      {"E**1", pw(E, n(1)), "E"},
      {"E**0", pw(E, n(0)), "1"},
      {"zoo**2", pw(zoo, n(2)), "zoo"},
      {"zoo**-1", pw(zoo, n(-1)), "0"},
      {"zoo**x", pw(zoo, x), "nan"},
      {"x**y", pw(x, y), "Pow(x, y)"},
      {"(x**2)**(1/2)", pw(pw(x, n(2)), q(1, 2)), "Abs(x)"},
      {"(x**4)**(1/2)", pw(pw(x, n(4)), q(1, 2)), "Pow(x, 2)"},
      {"(x**3)**(1/2)", pw(pw(x, n(3)), q(1, 2)), "Pow(Pow(x, 3), 1/2)"},
      {"(pi**2)**(1/2)", pw(pw(pi, n(2)), q(1, 2)), "Pow(Pow(pi, 2), 1/2)"},
      {"Abs(x)**2", pw(fn(F::Abs, x), n(2)), "Pow(x, 2)"},
      {"Abs(x)**-2", pw(fn(F::Abs, x), n(-2)), "Pow(x, -2)"},
      {"Abs(x)**3", pw(fn(F::Abs, x), n(3)), "Pow(Abs(x), 3)"},
      {"(x**(1/2))**2", pw(pw(x, q(1, 2)), n(2)), "x"},
      {"(x**y)**2", pw(pw(x, y), n(2)), "Pow(x, Mul(2, y))"},
      {"exp(x)**3", pw(fn(F::Exp, x), n(3)), "exp(Mul(3, x))"},
      {"(2*x)**2", pw(mul({n(2), x}), n(2)), "Mul(4, Pow(x, 2))"},
      {"(2*x*y)**3", pw(mul({n(2), x, y}), n(3)), "Mul(8, Pow(x, 3), Pow(y, 3))"},
      {"(x*y)**-1", pw(mul({x, y}), n(-1)), "Mul(Pow(x, -1), Pow(y, -1))"},
      {"(x + 1)**2 stays", pw(add({x, n(1)}), n(2)), "Pow(Add(1, x), 2)"},
  });
}

// Square factors leave the root: 72 = 6**2 * 2 gives 6*sqrt(2). But 12 = 2**2 * 3 holds no cube,
// so its cube root stays. A negative base under a fractional exponent is left alone, even for -8.
// Powers too large to form also stay, such as 2**(2**40). The base -1 needs only the parity of the
// exponent: 2**40 + 1 is odd, so the product with 5 is -5.
TEST(SymPower, ExactRoots) {
  check({
      {"2**10", pw(n(2), n(10)), "1024"},
      {"(2/3)**-2", pw(q(2, 3), n(-2)), "9/4"},
      {"(-2)**3", pw(n(-2), n(3)), "-8"},
      {"(-8)**(1/3)", pw(n(-8), q(1, 3)), "Pow(-8, 1/3)"},
      {"4**(1/2)", pw(n(4), q(1, 2)), "2"},
      {"8**(1/2)", pw(n(8), q(1, 2)), "Mul(2, Pow(2, 1/2))"},
      {"4**(3/2)", pw(n(4), q(3, 2)), "8"},
      {"2**(-1/2)", pw(n(2), q(-1, 2)), "Mul(1/2, Pow(2, 1/2))"},
      {"(9/4)**(-1/2)", pw(q(9, 4), q(-1, 2)), "2/3"},
      {"(1/2)**(1/2)", pw(q(1, 2), q(1, 2)), "Pow(2, -1/2)"},
      {"(3/2)**(1/2) keeps the numerator's root first", pw(q(3, 2), q(1, 2)),
       "Mul(Pow(3, 1/2), Pow(2, -1/2))"},
      {"12**(1/3)", pw(n(12), q(1, 3)), "Pow(12, 1/3)"},
      {"72**(1/2)", pw(n(72), q(1, 2)), "Mul(6, Pow(2, 1/2))"},
      {"(2**200 * 9)**(1/2)",
       pw(mul({pw(n(2), n(200)), n(9)}), q(1, 2)), "3802951800684688204490109616128"},
      {"2**(2**63) stays a power", pw(n(2), big_exponent()), "Pow(2, 9223372036854775808)"},
      {"2**(2**40) is too large to form", pw(n(2), pw(n(2), n(40))), "Pow(2, 1099511627776)"},
      {"5 * -1**(2**40 + 1)", mul({pw(n(-1), add({pw(n(2), n(40)), n(1)})), n(5)}), "-5"},
      {"sqrt(2)*sqrt(2)", mul({expr_sqrt(n(2)), expr_sqrt(n(2))}), "2"},
  });
  // The pair satisfies n = r**k * s, with r outside the root and s left under it: 72 = 6**2 * 2.
  const auto [r, s] = extract_root_power(BigInteger(72), 2);
  EXPECT_EQ(r, 6);
  EXPECT_EQ(s, 2);
  // A cube of a prime beyond the trial divisors is found by the final root test.
  const auto [r3, s3] = extract_root_power(BigInteger(100003) * 100003 * 100003, 3);
  // The number is a perfect cube, so the whole root comes out and the remainder is 1.
  EXPECT_EQ(r3, 100003);
  EXPECT_EQ(s3, 1);
}

// Angles that are known fractions of pi are reduced first: 7pi/6 is pi + pi/6, so its sine is
// -1/2. Other angles such as pi/5 keep the function. A negative argument is turned around: odd
// functions move the sign outside, even ones drop it. That is why cos(2 - x) becomes cos(x - 2),
// while sin(y - x) keeps its argument.
TEST(SymFunction, Trigonometric) {
  // Shared by the rows at the quarter turn, where tan has its pole and gives zoo while cot is 0.
  const Expr half_pi = div(pi, n(2));
  check({
      {"sin(0)", fn(F::Sin, n(0)), "0"},
      {"cos(0)", fn(F::Cos, n(0)), "1"},
      {"tan(0)", fn(F::Tan, n(0)), "0"},
      {"sec(0)", fn(F::Sec, n(0)), "1"},
      {"csc(0)", fn(F::Csc, n(0)), "zoo"},
      {"cot(0)", fn(F::Cot, n(0)), "zoo"},
      {"sin(pi/2)", fn(F::Sin, half_pi), "1"},
      {"cos(pi/2)", fn(F::Cos, half_pi), "0"},
      {"tan(pi/2)", fn(F::Tan, half_pi), "zoo"},
      {"cot(pi/2)", fn(F::Cot, half_pi), "0"},
      {"tan(pi/4)", fn(F::Tan, div(pi, n(4))), "1"},
      {"tan(pi/3)", fn(F::Tan, div(pi, n(3))), "Pow(3, 1/2)"},
      {"cos(pi/4)", fn(F::Cos, div(pi, n(4))), "Mul(1/2, Pow(2, 1/2))"},
      {"sin(-pi/3)", fn(F::Sin, div(pi, n(-3))), "Mul(-1/2, Pow(3, 1/2))"},
      {"sin(5pi/6)", fn(F::Sin, mul({q(5, 6), pi})), "1/2"},
      {"sin(7pi/6)", fn(F::Sin, mul({q(7, 6), pi})), "-1/2"},
      {"cos(2pi)", fn(F::Cos, mul({n(2), pi})), "1"},
      {"sin(-pi/2)", fn(F::Sin, div(pi, n(-2))), "-1"},
      {"cos(-pi)", fn(F::Cos, expr_neg(pi)), "-1"},
      {"sin(pi)", fn(F::Sin, pi), "0"},
      {"sin(pi/5)", fn(F::Sin, div(pi, n(5))), "sin(Mul(1/5, pi))"},
      {"sin(-pi/5)", fn(F::Sin, div(pi, n(-5))), "Mul(-1, sin(Mul(1/5, pi)))"},
      {"cos(-x)", fn(F::Cos, expr_neg(x)), "cos(x)"},
      {"tan(-x)", fn(F::Tan, expr_neg(x)), "Mul(-1, tan(x))"},
      {"sin(-x - y)", fn(F::Sin, sub(expr_neg(x), y)), "Mul(-1, sin(Add(x, y)))"},
      {"sin(y - x)", fn(F::Sin, sub(y, x)), "sin(Add(y, Mul(-1, x)))"},
      {"cos(2 - x)", fn(F::Cos, sub(n(2), x)), "cos(Add(-2, x))"},
  });
}

// acos is neither odd nor even, so acos(-x) keeps its sign inside, unlike asin(-x) and cosh(-x).
// Arguments without a real value, as in asin(2) and log(-1), leave the function standing. At zoo
// the sine has no limit and gives nan, while log and Abs stay zoo. Abs disappears over x**2, which
// is never negative for real x, but not over x**3.
TEST(SymFunction, Others) {
  check({
      {"asin(1)", fn(F::Asin, n(1)), "Mul(1/2, pi)"},
      {"asin(-1)", fn(F::Asin, n(-1)), "Mul(-1/2, pi)"},
      {"atan(-1)", fn(F::Atan, n(-1)), "Mul(-1/4, pi)"},
      {"asin(-x)", fn(F::Asin, expr_neg(x)), "Mul(-1, asin(x))"},
      {"sinh(0)", fn(F::Sinh, n(0)), "0"},
      {"asin(2) stays", fn(F::Asin, n(2)), "asin(2)"},
      {"acos(-x)", fn(F::Acos, expr_neg(x)), "acos(Mul(-1, x))"},
      {"acos(-1)", fn(F::Acos, n(-1)), "pi"},
      {"acos(0)", fn(F::Acos, n(0)), "Mul(1/2, pi)"},
      {"acos(1)", fn(F::Acos, n(1)), "0"},
      {"cosh(-x)", fn(F::Cosh, expr_neg(x)), "cosh(x)"},
      {"cosh(0)", fn(F::Cosh, n(0)), "1"},
      {"exp(0)", fn(F::Exp, n(0)), "1"},
      {"exp(1)", fn(F::Exp, n(1)), "E"},
      {"exp(log(x))", fn(F::Exp, fn(F::Log, x)), "x"},
      {"log(exp(x))", fn(F::Log, fn(F::Exp, x)), "x"},
      {"log(E)", fn(F::Log, E), "1"},
      {"log(1)", fn(F::Log, n(1)), "0"},
      {"log(0)", fn(F::Log, n(0)), "zoo"},
      {"log(-1)", fn(F::Log, n(-1)), "log(-1)"},
      {"exp(2)", fn(F::Exp, n(2)), "exp(2)"},
      {"Abs(-3/4)", fn(F::Abs, q(-3, 4)), "3/4"},
      {"Abs(-x)", fn(F::Abs, expr_neg(x)), "Abs(x)"},
      {"Abs(Abs(x))", fn(F::Abs, fn(F::Abs, x)), "Abs(x)"},
      {"Abs(x**2)", fn(F::Abs, pw(x, n(2))), "Pow(x, 2)"},
      {"Abs(x**3)", fn(F::Abs, pw(x, n(3))), "Abs(Pow(x, 3))"},
      {"sin(zoo)", fn(F::Sin, zoo), "nan"},
      {"log(zoo)", fn(F::Log, zoo), "zoo"},
      {"Abs(zoo)", fn(F::Abs, zoo), "zoo"},
      {"exp(nan)", fn(F::Exp, nan), "nan"},
  });
}

// This test of sign matches the rewriting of arguments above: 2 - x was turned around there, and 3
// - x reads as negative here.
TEST(SymFunction, ReadsNegative) {
  // The plain number in 3 - x does not count against the sign, since -x is its only symbolic term.
  // In -x - y both terms are negative.
  for (const Expr& e : {expr_neg(x), mul({n(-2), x, y}), sub(expr_neg(x), y), sub(n(3), x)})
    EXPECT_TRUE(reads_negative(e)) << print_expr(e);
  // With mixed signs neither x - y nor y - x reads as negative, so no sign is moved for them.
  for (const Expr& e : {sub(x, y), sub(y, x), add({n(2), x})})
    EXPECT_FALSE(reads_negative(e)) << print_expr(e);
}

}  // namespace
}  // namespace nuvo
