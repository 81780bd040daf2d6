// Expr and Poly values in the runtime: operators, the symbolic functions by
// name, methods, equality, ordering, conversions and the output record.
#include <gtest/gtest.h>

#include "engine/value_bridge.h"
#include "json.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"
#include "py/power.h"
#include "py_test_support.h"
#include "pysym/value.h"
#include "pysym/calls.h"
#include "sym_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;
namespace st = nuvo::symtest;

// Turns an expression into a runtime value, so that it can stand next to ints, floats and strings
// as an operand.
PyValue ex(Expr e) { return make_expr(std::move(e)); }
const PyValue X = ex(st::x);
const PyValue Y = ex(st::y);
// Coefficients run from the constant term upwards, so {1, 1} is x + 1 and an empty list is the
// zero polynomial.
PyValue poly(std::vector<long> c, const char* g = "x") {
  std::vector<Rational> r;
  for (long v : c) r.push_back(Rational(v));
  return make_poly(poly_new(std::move(r), g));
}
// Looks the function up by its name, as a running program would. A failure comes back as a result
// and not as an exception, so it can stand in a table.
PyResult call(const char* name, std::vector<PyValue> args) { return sym_call(name, args); }
// The same for methods: the receiver is kept apart from the arguments, and unknown names come back
// as errors.
PyResult method(const PyValue& r, const char* name, std::vector<PyValue> args) {
  return call_method(r, name, args);
}

// The result may hold a value or an error, so successes and failures share one table.
struct Case {
  const char* what;
  PyResult result;
  const char* expected;  // show(): the kind and the repr, or the error
};

// The expected text starts with the kind, so Expr 1, int 1 and float 1.0 count as different
// answers.
void check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(show(c.result), c.expected) << c.what;
}

// A float operand is taken at its exact binary value, hence the long fraction for 0.1, unlike a
// decimal typed in a formula. Division by zero gives zoo and not an error. A polynomial stays one
// only while the result fits: p * x does, but p * y brings in a second symbol, and p ** 513 and p
// ** (1/2) also fall back to expressions. Division gives an expression even for p / 2.
TEST(SymRuntime, Operators) {
  // This is x + 1. With another polynomial as right operand its generator wins, so adding y gives
  // 2*x + 1 in x.
  const PyValue p = poly({1, 1});
  check({
      {"x + 1", py_add(X, i(1)), "Expr x + 1"},
      {"x + 0.1", py_add(X, f(0.1)), "Expr x + 3602879701896397/36028797018963968"},
      {"x + str", py_add(X, str("a")), "Type(\"unsupported operand for +\")"},
      {"x / 0", py_truediv(X, i(0)), "Expr zoo"},
      {"1 / x", py_truediv(i(1), X), "Expr 1/x"},
      {"x * Fraction(1, 2)", py_mul(X, frac(1, 2)), "Expr x/2"},
      {"x - y", py_sub(X, Y), "Expr x - y"},
      {"x ** 2", py_pow(X, i(2)), "Expr x**2"},
      {"2 ** x", py_pow(i(2), X), "Expr 2**x"},
      {"x // 2", py_floordiv(X, i(2)), "Type(\"unsupported operand for //\")"},
      {"-x", py_neg(X), "Expr -x"},
      {"2 * p", py_mul(i(2), p), "Poly Poly(2*x + 2, x, domain='QQ')"},
      {"p ** 2", py_pow(p, i(2)), "Poly Poly(x**2 + 2*x + 1, x, domain='QQ')"},
      {"p ** 0", py_pow(p, i(0)), "Poly Poly(1, x, domain='QQ')"},
      {"p ** 513", py_pow(p, i(513)), "Expr (x + 1)**513"},
      {"p ** (1/2)", py_pow(p, frac(1, 2)), "Expr sqrt(x + 1)"},
      {"2 ** p", py_pow(i(2), p), "Expr 2**(x + 1)"},
      {"p / 2", py_truediv(p, i(2)), "Expr x/2 + 1/2"},
      {"p / 0", py_truediv(p, i(0)), "Expr zoo"},
      {"p + q in y", py_add(p, poly({0, 1}, "y")), "Poly Poly(2*x + 1, x, domain='QQ')"},
      {"p - p", py_sub(p, p), "Poly Poly(0, x, domain='QQ')"},
      {"p * x", py_mul(p, X), "Poly Poly(x**2 + x, x, domain='QQ')"},
      {"p * y", py_mul(p, Y), "Expr y*(x + 1)"},
      {"p + NaN", py_add(p, f(kNaN)), "Type(\"cannot use float as an expression\")"},
      {"p + str", py_add(p, str("a")), "Type(\"cannot use str as an expression\")"},
      {"-p", py_neg(p), "Poly Poly(-x - 1, x, domain='QQ')"},
      {"abs(x)", py_abs(X), "Type(\"unsupported operand for abs\")"},
  });
}

// The count of diff is truncated, so 2.9 means 2, and zero, negative or NaN leave the expression
// unchanged. A huge count need not be carried out step by step: the derivatives of sin repeat
// after four, and 2**64 - 1 leaves remainder 3, which gives -cos(x). For x**3 the result stays 0
// once it is reached. The derivatives of exp(2x) neither repeat nor vanish, so such a count is
// refused.
TEST(SymRuntime, Functions) {
  // The square root of -1 stays an unevaluated power, which makes N answer with a complex NaN. A
  // free symbol gives a float NaN instead.
  const PyValue minus_one_root = ex(st::pw(st::n(-1), st::q(1, 2)));
  // Repeated differentiation gives 3*x**2, then 6*x. Variables and counts may alternate in the
  // arguments: for x**3*y, twice in x gives 6*x*y, and then once in y gives 6*x.
  const PyValue x3 = ex(st::pw(st::x, st::n(3)));
  check({
      {"N(2)", call("N", {i(2)}), "float 2.0"},
      {"N(pi)", call("N", {ex(st::pi)}), "float 3.141592653589793"},
      {"N((-1)**(1/2))", call("N", {minus_one_root}), "complex (nan+nanj)"},
      {"N(x)", call("N", {X}), "float nan"},
      {"N(1/0 power)", call("N", {ex(st::pw(st::x, st::n(-1)))}), "float nan"},
      {"N(str)", call("N", {str("a")}), "Type(\"cannot use str as an expression\")"},
      {"sin(pi/2)", call("sin", {ex(st::div(st::pi, st::n(2)))}), "Expr 1"},
      {"log(x, 2) ignores the base", call("log", {X, i(2)}), "Expr log(x)"},
      {"Abs(-3)", call("Abs", {i(-3)}), "Expr 3"},
      {"sqrt(8)", call("sqrt", {i(8)}), "Expr 2*sqrt(2)"},
      {"exp(str)", call("exp", {str("a")}), "Type(\"cannot use str as an expression\")"},
      {"gamma", call("gamma", {X}), "Unsupported(\"sympy.gamma\")"},
      {"sin()", call("sin", {}), "Type(\"sympy.sin() missing an argument\")"},
      {"diff(x**3, x)", call("diff", {x3, X}), "Expr 3*x**2"},
      {"diff(x**3, x, 2)", call("diff", {x3, X, i(2)}), "Expr 6*x"},
      {"diff(x**3, 'x', 2.9)", call("diff", {x3, str("x"), f(2.9)}), "Expr 6*x"},
      {"diff count 0", call("diff", {x3, X, i(0)}), "Expr x**3"},
      {"diff count -1", call("diff", {x3, X, i(-1)}), "Expr x**3"},
      {"diff count NaN", call("diff", {x3, X, f(kNaN)}), "Expr x**3"},
      {"diff x**3*y in x twice then y", call("diff", {ex(st::mul({st::pw(st::x, st::n(3)), st::y})), X, i(2), Y}),
       "Expr 6*x"},
      {"diff with only the expression", call("diff", {x3}), "Type(\"diff() needs a variable\")"},
      {"diff()", call("diff", {}), "Type(\"sympy.diff() missing an argument\")"},
      {"diff in 2", call("diff", {x3, i(2)}), "Type(\"a variable is expected\")"},
      {"diff(sin(x**2))", call("diff", {ex(st::fn(ExprFunction::Sin, st::pw(st::x, st::n(2)))), X}),
       "Expr 2*x*cos(x**2)"},
      {"diff(x**x)", call("diff", {ex(st::pw(st::x, st::x)), X}), "Expr (log(x) + 1)*x**x"},
      {"diff(log(x))", call("diff", {ex(st::fn(ExprFunction::Log, st::x)), X}), "Expr 1/x"},
      {"diff(sin(x)) 2**64 times: the count stops at 2**64 - 1, a cycle of four",
       call("diff", {ex(st::fn(ExprFunction::Sin, st::x)), X, f(18446744073709551616.0)}), "Expr -cos(x)"},
      {"diff(exp(2x)) 10**18 times", call("diff", {ex(st::fn(ExprFunction::Exp, st::mul({st::n(2), st::x}))), X, i(1000000000000000000)}),
       "Unsupported(\"a derivative count beyond 1000\")"},
      {"diff(x**3) 10**18 times", call("diff", {x3, X, i(1000000000000000000)}), "Expr 0"},
      {"Poly(x**2 + 2, x)", call("Poly", {ex(st::add({st::pw(st::x, st::n(2)), st::n(2)})), X}),
       "Poly Poly(x**2 + 2, x, domain='QQ')"},
      {"Poly(sin(x), x)", call("Poly", {ex(st::fn(ExprFunction::Sin, st::x)), X}), "Other(\"PolynomialError\")"},
      {"Poly(x)", call("Poly", {X}), "Unsupported(\"Poly without a generator\")"},
      {"Poly()", call("Poly", {}), "Type(\"sympy.Poly() missing an argument\")"},
      {"Poly(p, y) renames", call("Poly", {poly({1, 1}), str("y")}), "Poly Poly(y + 1, y, domain='QQ')"},
      {"Poly(3, 'x')", call("Poly", {i(3), str("x")}), "Poly Poly(3, x, domain='QQ')"},
      {"sign(-3/4)", call("sign", {frac(-3, 4)}), "Expr -1"},
      {"sign(pi)", call("sign", {ex(st::pi)}), "Expr 1"},
      {"sign(0.0)", call("sign", {f(0.0)}), "Expr 0"},
      {"sign(x)", call("sign", {X}), "Unsupported(\"sign\")"},
      {"sign(str)", call("sign", {str("a")}), "Type(\"sign() of this value\")"},
      {"prod([])", call("prod", {list({})}), "Expr 1"},
      {"prod([2, 3])", call("prod", {list({i(2), i(3)})}), "Expr 6"},
      {"prod([x, y, 2])", call("prod", {list({X, Y, i(2)})}), "Expr 2*x*y"},
      {"prod(5)", call("prod", {i(5)}), "Type(\"object is not iterable\")"},
      {"prod()", call("prod", {}), "Type(\"sympy.prod() missing an argument\")"},
  });
}

// pi is not rational, so the coefficients are held as expressions in a separate list. Methods
// differ in whether they can use that list: degree and as_expr do, monic refuses, and the repr
// reads only the rational list.
TEST(SymRuntime, PolyWithExpressionCoefficients) {
  auto p = call("Poly", {ex(st::add({st::x, st::pi})), X});
  // Stops here on failure, because the lines below dereference the result.
  ASSERT_TRUE(p);
  const auto& list = *poly_of(*p).expression_coefficients;
  // The size has to be right before the two entries are indexed.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(print_expr(list[0]), "pi");
  EXPECT_EQ(print_expr(list[1]), "1");
  // The rational list stays empty when the expression list is in use, so code that reads only the
  // rational one sees a zero polynomial.
  EXPECT_TRUE(poly_of(*p).coefficients.empty());
  check({
      {"repr shows the zero polynomial", *p, "Poly Poly(0, x, domain='QQ')"},
      {"degree", method(*p, "degree", {}), "int 1"},
      {"as_expr", method(*p, "as_expr", {}), "Expr x + pi"},
      {"monic", method(*p, "monic", {}),
       "Unsupported(\"method .monic of a polynomial with irrational coefficients\")"},
      {"y*x**2 in x: trailing zeros dropped", method(*call("Poly", {ex(st::mul({st::y, st::pw(st::x, st::n(2))})), X}), "degree", {}),
       "int 2"},
  });
}

// Substitution from a dict is simultaneous: swapping x and y in x + y gives the same sum, whereas
// one after the other would give 2*y and then 2*x. expand also works inside function arguments,
// but leaves the 65th power of a sum alone. Evaluating a polynomial keeps exact points exact, so
// 1/2 gives 3/2, while a float or pi gives a float.
TEST(SymRuntime, Methods) {
  // Two free symbols, so that replacing one shows that the other is left untouched.
  const PyValue sum = ex(st::add({st::x, st::y}));
  // x + 1 again. Its degree is an int, but the zero polynomial answers with the float -inf, so
  // callers must accept both kinds.
  const PyValue p = poly({1, 1});
  check({
      {"subs x->y, y->x is simultaneous", method(sum, "subs", {make_dict({{X, Y}, {Y, X}})}), "Expr x + y"},
      {"subs y, 2", method(sum, "subs", {Y, i(2)}), "Expr x + 2"},
      {"subs 'y', 2", method(sum, "subs", {str("y"), i(2)}), "Expr x + 2"},
      {"subs {y: 2}", method(sum, "subs", {make_dict({{Y, i(2)}})}), "Expr x + 2"},
      {"subs 5", method(sum, "subs", {i(5)}), "Type(\"subs() arguments\")"},
      {"subs()", method(sum, "subs", {}), "Type(\".subs() missing an argument\")"},
      {"subs {1: 2}", method(sum, "subs", {make_dict({{i(1), i(2)}})}), "Type(\"a variable is expected\")"},
      {"subs x->0 in log(x)", method(ex(st::fn(ExprFunction::Log, st::x)), "subs", {X, i(0)}), "Expr zoo"},
      {"has x", method(sum, "has", {X}), "bool True"},
      {"has 2", method(sum, "has", {i(2)}), "bool False"},
      {"has nothing", method(sum, "has", {}), "bool False"},
      {"expand (x + 1)**2", method(ex(st::pw(st::add({st::x, st::n(1)}), st::n(2))), "expand", {}),
       "Expr x**2 + 2*x + 1"},
      {"expand (x + 1)**65 stays", method(ex(st::pw(st::add({st::x, st::n(1)}), st::n(65))), "expand", {}),
       "Expr (x + 1)**65"},
      {"expand 2*(x + 1)*(x - 1)*y",
       method(ex(st::mul({st::add({st::x, st::n(1)}), st::sub(st::x, st::n(1)), st::y})), "expand", {}),
       "Expr y*x**2 - y"},
      {"expand sin((x + 1)**2)", method(ex(st::fn(ExprFunction::Sin, st::pw(st::add({st::x, st::n(1)}), st::n(2)))), "expand", {}),
       "Expr sin(x**2 + 2*x + 1)"},
      {"diff", method(ex(st::pw(st::x, st::n(2))), "diff", {X}), "Expr 2*x"},
      {"evalf drops the precision", method(ex(st::pi), "evalf", {i(50)}), "float 3.141592653589793"},
      {"as_expr", method(sum, "as_expr", {}), "Expr x + y"},
      {"simplify", method(sum, "simplify", {}), "Unsupported(\"expression method .simplify\")"},
      {"Poly diff", method(poly({1, 2, 3}), "diff", {}), "Poly Poly(6*x + 2, x, domain='QQ')"},
      {"Poly eval 2", method(p, "eval", {i(2)}), "Expr 3"},
      {"Poly eval 2.0", method(p, "eval", {f(2.0)}), "float 3.0"},
      {"Poly eval 1/2", method(p, "eval", {frac(1, 2)}), "Expr 3/2"},
      {"Poly eval pi", method(p, "eval", {ex(st::pi)}), "float 4.141592653589793"},
      {"Poly eval x", method(p, "eval", {X}), "Type(\"Cannot convert expression to float\")"},
      {"Poly eval str", method(p, "eval", {str("a")}), "Type(\"a number is required\")"},
      {"Poly eval()", method(p, "eval", {}), "Type(\"eval() needs a point\")"},
      {"Poly monic", method(poly({4, 0, 2}), "monic", {}), "Poly Poly(x**2 + 2, x, domain='QQ')"},
      {"Poly degree", method(p, "degree", {}), "int 1"},
      {"Poly degree of 0", method(poly({}), "degree", {}), "float -inf"},
      {"Poly as_expr", method(p, "as_expr", {}), "Expr x + 1"},
      {"Poly roots", method(p, "roots", {}), "Unsupported(\"polynomial method .roots\")"},
  });
}

// Expressions compare with numbers by value, but a polynomial equals neither a plain number nor an
// expression, even where both describe the same thing.
TEST(SymRuntime, EqualityOrderingConversions) {
  EXPECT_TRUE(values_equal(ex(st::n(2)), i(2)));
  EXPECT_TRUE(values_equal(f(0.5), ex(st::q(1, 2))));
  // The float is compared at its exact binary value, which is not quite 1/10. The row above holds
  // because 0.5 has an exact binary form.
  EXPECT_FALSE(values_equal(ex(st::q(1, 10)), f(0.1)));
  // The terms are given in different orders, but both sums have the same canonical form.
  EXPECT_TRUE(values_equal(ex(st::add({st::x, st::y})), ex(st::add({st::y, st::x}))));
  EXPECT_FALSE(values_equal(X, str("x")));
  EXPECT_FALSE(values_equal(X, make_none()));
  EXPECT_TRUE(values_equal(poly({1, 1}), poly({1, 1})));
  // The same coefficients in another generator make a different polynomial.
  EXPECT_FALSE(values_equal(poly({1, 1}), poly({1, 1}, "y")));
  EXPECT_FALSE(values_equal(poly({1}), i(1)));
  EXPECT_FALSE(values_equal(poly({0, 1}), X));

  // Ordering goes through the numeric value: pi is about 3.14, so it is below 3.5, and 4 <= pi is
  // false with the expression on the right.
  EXPECT_EQ(py_lt(ex(st::pi), f(3.5)), true);
  EXPECT_EQ(py_le(i(4), ex(st::pi)), false);
  // A free symbol has no numeric value, so the comparison is an error and not simply false.
  EXPECT_EQ(py_lt(X, i(1)).error().message, "Cannot convert expression to float");

  // Only zero counts as false. A free symbol is true without needing a value, and the zero
  // polynomial is false because it has no coefficients.
  EXPECT_FALSE(truthy(ex(st::n(0))));
  EXPECT_TRUE(truthy(X));
  EXPECT_FALSE(truthy(poly({})));
  EXPECT_TRUE(truthy(poly({0, 1})));

  // Conversion to int truncates towards zero, so -7/2 gives -3 and not -4. Results beyond 64 bits
  // become big integers, as with 2**70. For float, 10**400 is beyond the range of a double and is
  // reported as an error, not returned as infinity. log(-1) has no free symbol but no real value
  // either, so it fails in the same way as x.
  check({
      {"float(2*pi)", py_float(ex(st::mul({st::n(2), st::pi}))), "float 6.283185307179586"},
      {"float(x)", py_float(X), "Type(\"Cannot convert expression to float\")"},
      {"float(log(-1))", py_float(ex(st::fn(ExprFunction::Log, st::n(-1)))),
       "Type(\"Cannot convert expression to float\")"},
      {"float(10**400)", py_float(ex(st::pw(st::n(10), st::n(400)))), "Type(\"Cannot convert expression to float\")"},
      {"float(p)", py_float(poly({1})), "Type(\"a number is required\")"},
      {"int(-7/2)", py_int(ex(st::q(-7, 2))), "int -3"},
      {"int(2**70)", py_int(ex(st::pw(st::n(2), st::n(70)))), "bigint 1180591620717411303424"},
      {"int(pi)", py_int(ex(st::pi)), "int 3"},
      {"int(x)", py_int(X), "Type(\"Cannot convert expression to float\")"},
  });
  // An expression with a real value converts to a complex number, and the check below reads its
  // real part.
  auto c = to_complex(ex(st::E));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->re, 2.718281828459045);
  // Without a numeric value the conversion gives an empty result.
  EXPECT_FALSE(to_complex(X));
}

// An expression with a real value leaves as a JSON number, and other expressions leave as quoted
// text.
TEST(SymRuntime, Output) {
  EXPECT_EQ(json_text(value_to_output(ex(st::mul({st::n(2), st::pi})))), "6.283185307179586");
  EXPECT_EQ(json_text(value_to_output(ex(st::add({st::x, st::n(1)})))), "\"x + 1\"");
  // Being free of symbols is not enough: log(-1) has no real value, so its text is written.
  EXPECT_EQ(json_text(value_to_output(ex(st::fn(ExprFunction::Log, st::n(-1))))), "\"log(-1)\"");
  // A polynomial is written as its plain expression, without the generator and domain that its
  // repr shows.
  EXPECT_EQ(json_text(value_to_output(poly({-1, 0, 2}))), "\"2*x**2 - 1\"");
  // str() gives the bare text, without the quotes that the JSON output adds.
  EXPECT_EQ(py_str(ex(st::div(st::x, st::n(2)))), "x/2");
}

}  // namespace
}  // namespace nuvo
