/*
 * Checks formula evaluation on small expression trees written as JSON. The node helper parses each
 * text into a FormulaNode, which then goes to the complex evaluator, to the one that also returns
 * a rounding bound, or to the estimates of size and sign that work where a double would overflow.
 * The tables share one set of symbol values, apart from the last test, which has its own.
 */
#include "expr/formula_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "expr/formula_analysis.h"
#include "json.h"

namespace nuvo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Bad test text is reported as a failure and replaced by the number 0, since a fatal assertion
// can't be used in a function that returns a value.
FormulaNode node(std::string_view text) {
  const auto json = parse_json(text);
  if (!json) ADD_FAILURE() << "bad test JSON " << text;
  auto read = read_expr_node(json ? *json : Json());
  if (!read) ADD_FAILURE() << text << ": " << read.error();
  return read ? std::move(*read) : FormulaNode{FormulaNode::Number{0}};
}

// z is left out on purpose: the "no value for z" row depends on it.
const FormulaValues kValues = {{"x", 10.0}, {"y", -2.0}};

TEST(FormulaEval, ComplexValues) {
  // Powers take the principal branch: (-8)^(1/3) is 1 + 1.732i, not -2. The log of 10^400 comes
  // out as 400 * ln 10 = 921.034, although 10^400 itself overflows.
  const struct {
    std::string_view formula;
    double re, im;
  } cases[] = {
      {R"({"+": []})", 0, 0},
      {R"({"*": []})", 1, 0},
      {R"({"*": [{"n": 2}, {"n": 3}]})", 6, 0},
      {R"({"*": [{"c": [0, 1]}, {"c": [0, 1]}]})", -1, 0},
      {R"({"+": [{"s": "x"}, {"*": [{"n": 2}, {"s": "y"}]}]})", 6, 0},
      {R"({"^": [{"n": 8}, {"q": [1, 3]}]})", 2, 0},
      {R"({"^": [{"n": 8}, {"q": [-1, 3]}]})", 0.5, 0},
      {R"({"^": [{"n": -8}, {"q": [1, 3]}]})", 1.0000000000000002, 1.7320508075688772},
      {R"({"^": [{"n": 0}, {"n": -0.5}]})", kInf, 0},
      {R"({"^": [{"n": 0}, {"c": [1, 1]}]})", 0, 0},
      {R"({"^": [{"n": -4}, {"n": 0.5}]})", 1.2246467991473532e-16, 2},
      {R"({"f": "log", "a": [{"^": [{"n": 10}, {"n": 400}]}]})", 921.0340371976183, 0},
      {R"({"f": "log1p", "a": [{"n": -2}]})", 0, 3.141592653589793},
      {R"({"f": "log1p", "a": [{"n": -1}]})", -kInf, 0},
      {R"({"f": "sinh", "a": [{"c": [0, 1]}]})", 0, 0},
      {R"({"f": "exp", "a": [{"n": 1}]})", 2.718281828459045, 0},
      {R"({"f": "Abs", "a": [{"c": [3, 4]}]})", 5, 0},
      {R"({"f": "asin", "a": [{"n": 2}]})", 1.5707963267948966, -1.3169578969248166},
      {R"({"f": "LambertW", "a": [{"c": [1, 1e-13]}]})", 0.5671432904097838, 0},
      {R"({"f": "LambertW", "a": [{"n": -0.1}, {"n": -1}]})", -3.577152063957297, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    const auto z = eval_formula_complex(node(c.formula), kValues);
    ASSERT_TRUE(z) << z.error();
    EXPECT_DOUBLE_EQ(z->re, c.re);
    // The imaginary part is compared with an absolute tolerance, because a relative one would be
    // useless where zero is expected.
    EXPECT_NEAR(z->im, c.im, 1e-15);
  }
  // A real product keeps an exact positive zero imaginary part.
  const auto product = eval_formula_complex(node(R"({"*": [{"n": 2}, {"n": -3}]})"), kValues);
  EXPECT_FALSE(std::signbit(product->im));
  // 0 to a complex power with a negative real part has no value.
  EXPECT_TRUE(std::isnan(eval_formula_complex(node(R"({"^": [{"n": 0}, {"c": [-1, 1]}]})"), kValues)->re));
}

TEST(FormulaEval, Failures) {
  // A missing symbol is an error even when multiplied by 0. -0.4 is just below -1/e, about -0.368,
  // where the real LambertW ends.
  const struct {
    std::string_view formula;
    std::string_view message;
  } cases[] = {
      {R"({"*": [{"n": 0}, {"s": "z"}]})", "no value for z"},
      {R"({"f": "atan", "a": [{"c": [0.5, 1e-300]}]})", "complex atan"},
      {R"({"f": "LambertW", "a": [{"c": [1, 1e-11]}]})", "LambertW of a complex number"},
      {R"({"f": "LambertW", "a": [{"n": -0.4}]})", "LambertW below -1/e has no real value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    const FormulaNode formula = node(c.formula);
    const auto z = eval_formula_complex(formula, kValues);
    ASSERT_FALSE(z);
    EXPECT_EQ(z.error(), c.message);
    // Both evaluators must fail with the same message.
    const auto bounded = eval_formula_bounded(formula, kValues);
    ASSERT_FALSE(bounded);
    EXPECT_EQ(bounded.error(), c.message);
  }
}

TEST(FormulaEval, RoundingBounds) {
  constexpr double eps = 2.220446049250313e-16;
  // Bounds scale with the size of the value: x = 10 gives 10 eps, and 2 * 3 gives 6 times 3 eps,
  // where the empty product has a single eps. A zero factor makes the product's bound zero.
  const struct {
    std::string_view formula;
    double bound;
  } cases[] = {
      {R"({"+": []})", 0},
      {R"({"*": []})", eps},
      {R"({"s": "x"})", 10 * eps},
      {R"({"+": [{"n": 1}, {"n": -1}]})", 4 * eps},  // 2 eps from the terms, 2 eps from their moduli
      {R"({"*": [{"n": 2}, {"n": 3}]})", 6 * 3 * eps},
      {R"({"*": [{"n": 0}, {"n": 3}]})", 0},
      {R"({"f": "exp", "a": [{"n": 0}]})", 2 * eps},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    const auto v = eval_formula_bounded(node(c.formula), kValues);
    ASSERT_TRUE(v) << v.error();
    EXPECT_DOUBLE_EQ(v->bound, c.bound);
  }
  // A negative power of a base that may be zero has no certain digit.
  EXPECT_EQ(eval_formula_bounded(node(R"({"^": [{"+": [{"n": 1}, {"n": -1}]}, {"n": -1}]})"), kValues)->bound, kInf);
  EXPECT_EQ(eval_formula_bounded(node(R"({"^": [{"n": 0}, {"n": -1}]})"), kValues)->bound, kInf);
}

TEST(FormulaAnalysis, MagnitudeAndSign) {
  // 1e300^2 has the estimate 600, and exp(800) has 800 / ln 10 = 347.4. An odd power of -10 is
  // negative, while the power 300.5 has a size but no real sign.
  const FormulaValues values = {{"x", 10.0}};
  const struct {
    std::string_view formula;
    std::optional<double> estimate;
    std::optional<int> sign;
    bool certain;
  } cases[] = {
      // overflows, but one term dominates by far more than 17 decades
      {R"({"+": [{"^": [{"n": 1e300}, {"n": 2}]}, {"n": -1}]})", 600, 1, true},
      // equal estimates cancel: nothing can be told
      {R"({"+": [{"^": [{"s": "x"}, {"n": 400}]}, {"*": [{"n": -1}, {"^": [{"s": "x"}, {"n": 400}]}]}]})",
       std::nullopt, std::nullopt, false},
      {R"({"f": "exp", "a": [{"n": 800}]})", 347.43558552260146, 1, true},
      {R"({"^": [{"n": -10}, {"n": 301}]})", 301, -1, true},
      {R"({"^": [{"n": -10}, {"n": 300.5}]})", 300.5, std::nullopt, true},
      {R"({"n": 0})", std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    const FormulaNode formula = node(c.formula);
    const std::optional<double> estimate = log10_estimate(formula, values);
    // Fatal, so that both optionals are known to agree before they are read.
    ASSERT_EQ(estimate.has_value(), c.estimate.has_value());
    if (estimate) {
      EXPECT_DOUBLE_EQ(*estimate, *c.estimate);
    }
    EXPECT_EQ(sign_estimate(formula, values), c.sign);
    EXPECT_EQ(magnitude_certain(formula, values), c.certain);
  }
  EXPECT_TRUE(value_is_certain(node(R"({"n": 0})"), values));
  EXPECT_FALSE(log10_abs(node(R"({"n": 0})"), values));
  // The log1p sits inside the exponent, so the search has to go down through nested nodes.
  EXPECT_TRUE(contains_log1p(node(R"({"^": [{"n": 2}, {"*": [{"f": "log1p", "a": [{"s": "x"}]}]}]})")));
  EXPECT_FALSE(contains_log1p(node(R"({"f": "log", "a": [{"s": "x"}]})")));
}

}  // namespace
}  // namespace nuvo
