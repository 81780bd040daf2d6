// Formula text to expressions: the tokenizer, the grammar with its weights,
// the rewrites of typed notation and every message of the reader.
#include <gtest/gtest.h>

#include "py_test_support.h"
#include "pyfrac.h"
#include "pysym/value.h"
#include "pysym/calls.h"
#include "sym/print.h"
#include "symparse/parse.h"
#include "symparse/syntax.h"
#include "text.h"

namespace nuvo {
namespace {

// The tokenizer takes the collected characters and not the raw text. An empty optional means that
// the text could not be split into tokens.
std::optional<std::vector<ExprToken>> tokens(std::string_view text) {
  return tokenize_expression(collect_chars(text));
}

// The token texts joined by spaces (STRING as "<s>"), or "fail".
std::string token_texts(std::string_view text) {
  // The list is kept as an optional so that a rejected text can be told apart from one that has no
  // tokens.
  auto list = tokens(text);
  if (!list) return "fail";
  std::string out;
  for (const ExprToken& t : *list) {
    // The END token closes the list and carries nothing to show, so the loop stops before it would
    // add a trailing space.
    if (t.kind == TokenKind::END) break;
    // The separator goes in front of a token unless it is the first. String literals are reduced
    // to a marker, so the table checks where a literal begins and ends but not its content.
    out += (out.empty() ? "" : " ") + (t.kind == TokenKind::STRING ? std::string("<s>") : t.text);
  }
  return out;
}

// "fail", or the root's kind number and its weight.
std::string tree(std::string_view text) {
  // Both stages can refuse a text, the tokenizer with an empty optional and the parser with a null
  // root. Both give "fail", so a row does not tell which stage refused.
  auto list = tokens(text);
  if (!list) return "fail";
  SyntaxPtr root = parse_syntax_tree(*list);
  if (!root) return "fail";
  // The kind is shown as the number of its enumerator, so reordering SyntaxKind changes the
  // expected values of the grammar table.
  return std::to_string(static_cast<int>(root->kind)) + " w" + std::to_string(syntax_weight(*root));
}

// A newline ends the expression unless a bracket is open, so "(x\n+ y)" is read as one expression
// and "x\ny" fails, while blank lines and a comment after the end are accepted. In "0x1e+5" the e
// is a hex digit and the plus is an operator, whereas "1e+5" is one number. Operators take the
// longest match, as with "**=". A backslash joins lines only when the newline follows it directly.
TEST(SymParse, Tokenizer) {
  const std::pair<const char*, const char*> cases[] = {
      {"x\n# note\n\n", "x"},
      {"x\ny", "fail"},
      {"(x\n+ y)", "( x + y )"},
      {"1e+5", "1e+5"},
      {"0x1e+5", "0x1e + 5"},
      {".5", ".5"},
      {"...", "..."},
      {"a**=b", "a **= b"},
      {"rb'a' f'{x}'", "<s> <s>"},
      {"ab'x'", "ab <s>"},
      {"'''abc'''", "<s>"},
      {"'abc", "fail"},
      {"'a\nb'", "fail"},
      {"x \\\n+ 1", "x + 1"},
      {"x \\ 1", "fail"},
      {")", "fail"},
      {"x $ y", "fail"},
      {"x\v", "fail"},
      {"αβ + 2", "αβ + 2"},
      {"x → y", "x → y"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(token_texts(text), expected) << text;
}

// The weight counts nodes: a number is 1, a name 2, and an infix operation adds 2 to its operands.
// So x*y is 2 + 2 + 2 = 6, and x*y+1 is 6 + 2 + 1 = 9. Brackets around a single expression add
// nothing, as (x) has the weight of x. The kind shows the binding too: -x**2 is a unary node,
// because the power binds tighter than the sign.
TEST(SymParse, Grammar) {
  // Kind numbers: 0 integer, 1 float, 2 constant, 3 name, 4 infix, 5 unary, 6 call, 7 opaque.
  const std::pair<const char*, const char*> cases[] = {
      {"", "fail"},
      {"1_000", "0 w1"},
      {"1__000", "fail"}, {"1_", "fail"}, {"0x", "fail"}, {"007", "fail"}, {"000", "0 w1"},
      {"1.2.3", "fail"}, {"1e", "fail"}, {"1e999", "1 w1"}, {"2j", "2 w1"}, {"1.5e3j", "2 w1"},
      {"0x10", "0 w1"}, {"0b101", "0 w1"}, {"0o17", "0 w1"}, {"0x_ff", "0 w1"}, {"0b2", "fail"},
      {"'a' 'b'", "2 w1"}, {"ab'x'", "fail"}, {"True", "2 w1"}, {"...", "2 w1"},
      {"-x**2", "5 w7"}, {"2**-1", "4 w6"}, {"(x)", "3 w2"}, {"(x,)", "7 w4"}, {"x, y", "7 w6"},
      {"()", "7 w2"}, {"f(x)", "6 w5"}, {"f(x, y=1)", "6 w7"}, {"f(*a)", "7 w7"},
      {"f(x for x in y)", "7 w11"}, {"a.f(x)", "7 w7"}, {"f(y=1, x)", "fail"},
      {"x if y else z", "7 w7"}, {"lambda a, b: a", "7 w8"}, {"[x for x in y if x]", "7 w12"},
      {"{1: 2}", "7 w3"}, {"a[1:2]", "7 w6"}, {"not x", "7 w4"}, {"x < y < z", "7 w9"},
      {"x is not None", "7 w5"}, {"x not in y", "7 w6"}, {"x not y", "fail"}, {"x if y", "fail"},
      {"lambda a=1: a", "fail"}, {"await x", "fail"}, {"x y", "fail"}, {"(x", "fail"},
      {"x*y+1", "4 w9"}, {"sin(x)", "6 w5"}, {"a // b % c", "7 w10"}, {"x := 1", "7 w4"},
      {"for", "fail"}, {"x.if", "fail"}, {"{**a, b: c for b in d}", "7 w13"}, {"{**a}", "7 w3"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(tree(text), expected) << text;
  // Right-associative powers, left-associative differences.
  auto power = parse_syntax_tree(*tokens("2**3**2"));
  // The second child is the nested power, so the text reads as 2**(3**2).
  EXPECT_EQ(power->children[1]->kind, SyntaxKind::InfixOp);
  auto diff = parse_syntax_tree(*tokens("a-b-c"));
  // Here the first child is nested, so the text reads as (a-b)-c. Grouping from the right would
  // give a-b+c.
  EXPECT_EQ(diff->children[0]->kind, SyntaxKind::InfixOp);
}

// Runs the whole reader and folds success and failure into one string. The "error: " prefix keeps
// a message from being mistaken for a printed expression.
std::string read(std::string_view text) {
  auto e = parse_expression(text);
  return e ? print_expr(*e) : "error: " + e.error();
}

// The length limit counts trailing spaces: x with 299 spaces is 300 characters and passes, one
// more fails. Exponents are checked after evaluation, so x**(2*40) is refused for its 80. Likewise
// x/(x-x) fails because the divisor has already become 0. Decimals are read exactly, which makes
// 0.1 + 0.2 equal to 3/10.
TEST(SymParse, Expressions) {
  // Twenty copies of x*y are accepted and one more is refused. The text is only 117 characters
  // long, so it is the complexity limit that is reached and not the length limit.
  const std::string sum20 = [] {
    std::string s = "x*y";
    for (int k = 1; k < 20; ++k) s += " + x*y";
    return s;
  }();
  // Adding w*w to the long sum reports the complexity and not the unknown name, so the size check
  // comes before names are resolved. Implied products are split by known names: "2ex" is 2*E*x,
  // but "2e3" stays the number 2000.
  const std::pair<std::string, std::string> cases[] = {
      {"", "error: the expression is missing or too long"},
      {"   ", "error: the expression is missing or too long"},
      {"x" + std::string(299, ' '), "x"},
      {"x" + std::string(300, ' '), "error: the expression is missing or too long"},
      {"2x^2 + 3x - 1", "2*x**2 + 3*x - 1"},
      {"3(x+1)", "3*x + 3"},
      {"(x+1)(x-1)", "(x - 1)*(x + 1)"},
      {"x(x+1)", "x*(x + 1)"},
      {"2sin(x)", "2*sin(x)"},
      {"sin(x)cos(x)", "sin(x)*cos(x)"},
      {"xy", "x*y"},
      {"xyz(t)", "t*x*y*z"},
      {"ex", "E*x"},
      {"exp(x)", "exp(x)"},
      {"2e3", "2000"},
      {"2e", "2*E"},
      {"2ex", "2*E*x"},
      {"e^(-t)/2", "exp(-t)/2"},
      {"sin^2(x)", "sin(x)**2"},
      {"sin²(x)", "sin(x)**2"},
      {"sin^2(x) + cos^2(x)", "sin(x)**2 + cos(x)**2"},
      {"sin^2(x)+sin^2(x)+sin^2(x)+sin^2(x)+sin^2(x)", "error: unknown name 'sin' (this capability uses x, y, z, t)"},
      {"π r²", "error: cannot read the expression 'π r²'"},
      {"πr²", "error: unknown name 'pir' (this capability uses x, y, z, t)"},
      {"θ", "error: unknown name 'theta' (this capability uses x, y, z, t)"},
      {"[x+1]/{2}", "x/2 + 1/2"},
      {"3·x", "3*x"},
      {"3×x", "3*x"},
      {"3 − x", "-x + 3"},
      {"0.1 + 0.2", "3/10"},
      {"2.50", "5/2"},
      {"1e999", "error: unsupported syntax in '1e999'"},
      {"1/0", "error: division by zero in the expression"},
      {"x/(x-x)", "error: division by zero in the expression"},
      {"x**65", "error: exponents are limited to 64 in size"},
      {"2**-65", "error: exponents are limited to 64 in size"},
      {"x**(2*40)", "error: exponents are limited to 64 in size"},
      {"x**64.5", "error: exponents are limited to 64 in size"},
      {"x**64", "x**64"},
      {"x**-64", "x**(-64)"},
      {"x**y", "x**y"},
      {"sin(x, y)", "error: unsupported syntax in 'sin(x, y)'"},
      {"foo(x)", "error: unsupported syntax in 'foo(x)'"},
      {"sin(x=1)", "error: unsupported syntax in 'sin(x=1)'"},
      {"x if y else z", "error: unsupported syntax in 'x if y else z'"},
      {"x < y", "error: unsupported syntax in 'x < y'"},
      {"2 // 3", "error: unsupported syntax in '2 // 3'"},
      {"(x, y)", "error: unsupported syntax in '(x, y)'"},
      {"'a'", "error: unsupported syntax in \"'a'\""},
      {"[x]", "x"},
      {" sin x ", "error: cannot read the expression ' sin x '"},
      {")", "error: cannot read the expression ')'"},
      {"(x", "error: cannot read the expression '(x'"},
      {"w", "error: unknown name 'w' (this capability uses x, y, z, t)"},
      {sum20, "20*x*y"},
      {sum20 + " + x*y", "error: the expression is too complex"},
      {sum20 + " + w*w", "error: the expression is too complex"},
      {"log(0)", "error: the expression is undefined"},
      {"0**-1", "error: the expression is undefined"},
      {"sqrt(8) + ln(e)", "2*sqrt(2) + 1"},
      {"arcsin(1) + arctan(-1)", "pi/4"},
      {"-(x+1)", "-x - 1"},
      {"+x", "x"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read(text), expected) << text;
}

TEST(SymParse, FractionFromText) {
  EXPECT_EQ(*fraction_from_text(0.1), Rational(1, 10));
  EXPECT_EQ(*fraction_from_text(-2.5e-7), Rational(-1, 4000000));
  // The value is above the 64-bit range, so the expected number is built from its digits.
  EXPECT_EQ(*fraction_from_text(1e22), Rational(BigInteger("10000000000000000000000")));
  EXPECT_EQ(*fraction_from_text(0.0), Rational(0));
  // Infinity and NaN have no fraction and give an empty result.
  EXPECT_FALSE(fraction_from_text(testing::kInf));
  EXPECT_FALSE(fraction_from_text(testing::kNaN));
}

// The conversion depends on the argument: text goes through the reader, a fraction becomes an
// exact number, and a value with no symbolic meaning is a type error.
TEST(SymParse, SymbolicFunctionS) {
  using testing::show;
  const PyValue args1[] = {make_str("x^2 + 1")};
  EXPECT_EQ(show(sym_call("S", args1)), "Expr x**2 + 1");
  const PyValue args2[] = {make_str("foo")};
  // The reader's message comes through unchanged as a value error, so rewording it there also
  // changes what callers of S see.
  EXPECT_EQ(show(sym_call("S", args2)), "Value(\"unknown name 'foo' (this capability uses x, y, z, t)\")");
  const PyValue args3[] = {testing::frac(1, 3)};
  EXPECT_EQ(show(sym_call("S", args3)), "Expr 1/3");
  const PyValue args4[] = {make_none()};
  EXPECT_EQ(show(sym_call("S", args4)), "Type(\"cannot use NoneType as an expression\")");
  // A polynomial is already symbolic and must not be turned into an expression on the way.
  const PyValue p = make_poly(poly_new({Rational(1), Rational(1)}, "x"));
  const PyValue args5[] = {p};
  auto same = sym_call("S", args5);
  ASSERT_TRUE(same);
  // The boxes are compared and not the printed text, so a rebuilt polynomial with equal
  // coefficients would not do.
  EXPECT_EQ(same->box(), p.box());
}

}  // namespace
}  // namespace nuvo
