/*
 * Checks read_expr_node and read_expr_list, which turn parsed JSON into FormulaNode trees or an
 * error text. Each case string goes through doc and the reader, and the outcome is compared with a
 * tree built by hand or with the exact message. An object may carry several tags at once, so the
 * tables also fix which tag wins and which malformed values are passed over, replaced or refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "expr/formula_node.h"
#include "json.h"

namespace nuvo {
namespace {

using Node = FormulaNode;

// Bad test JSON is recorded with a non-fatal failure, since the fatal gtest macros return without
// a value and cannot be used in a function that returns Json. The caller then goes on with a
// default Json.
Json doc(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed) ADD_FAILURE() << "bad test JSON " << text << ": " << parsed.error().text();
  return parsed ? std::move(*parsed) : Json();
}

Node num(double x) { return Node{Node::Number{x}}; }
Node sym(std::string name) { return Node{Node::Symbol{std::move(name)}}; }

// An object with several usable tags is read by the first in a fixed order: "n" wins over "s", and
// "s" over "+". A "k" that is no string or a "q" that is no array does not end the search, so
// {"q": 5, "c": [0, 1]} becomes a Complex.
TEST(ExprRead, BuildsEachNodeShape) {
  // Array lengths and parts are read leniently. A quotient takes its first two elements, with 0
  // for an unusable numerator and 1 for an unusable denominator, so [1e999, null] gives 0/1. A
  // power of three elements keeps the last two. A LambertW branch of 0 or -1 picks the function
  // kind and still stays among the arguments.
  const struct {
    std::string_view text;
    Node expected;
  } cases[] = {
      {R"({"n": 2.5, "s": "x"})", num(2.5)},  // "n" is looked at first
      {R"({"n": -0.1})", num(-0.1)},
      {R"({"k": "pi"})", num(3.141592653589793)},
      {R"({"k": "e"})", num(2.718281828459045)},
      {R"({"k": 3, "s": "x"})", sym("x")},  // a non-string "k" is passed over
      {R"({"s": "x", "+": []})", sym("x")},
      {R"({"q": [1, 3]})", Node{Node::Quotient{1, 3}}},
      {R"({"q": [-1, 3, 7]})", Node{Node::Quotient{-1, 3}}},
      {R"({"q": [2, "x"]})", Node{Node::Quotient{2, 1}}},
      {R"({"q": [1e999, null]})", Node{Node::Quotient{0, 1}}},
      {R"({"q": 5, "c": [0, 1]})", Node{Node::Complex{0, 1}}},
      {R"({"c": [null, 2]})", Node{Node::Complex{0, 2}}},
      {R"({"+": []})", Node{Node::Sum{}}},
      {R"({"*": []})", Node{Node::Product{}}},
      {R"({"+": [{"s": "a"}, {"n": 1}]})", Node{Node::Sum{{sym("a"), num(1)}}}},
      {R"({"*": [{"n": 2}, {"s": "b"}]})", Node{Node::Product{{num(2), sym("b")}}}},
      {R"({"^": [{"s": "x"}, {"n": 2}]})", Node{Node::Power(sym("x"), num(2))}},
      {R"({"^": [{"s": "a"}, {"s": "x"}, {"n": 2}]})", Node{Node::Power(sym("x"), num(2))}},
      {R"({"f": "sin", "a": [{"s": "x"}]})", Node{Node::Call{FunctionKind::Sin, {sym("x")}}}},
      {R"({"f": "Abs", "a": [{"s": "x"}, {"n": 9}]})",
       Node{Node::Call{FunctionKind::Abs, {sym("x"), num(9)}}}},
      {R"({"f": "tanh", "a": [{"n": 1}]})", Node{Node::Call{FunctionKind::Tanh, {num(1)}}}},
      {R"({"f": "LambertW", "a": [{"s": "x"}]})", Node{Node::Call{FunctionKind::LambertW0, {sym("x")}}}},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 0}]})",
       Node{Node::Call{FunctionKind::LambertW0, {sym("x"), num(0)}}}},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": -1.0}]})",
       Node{Node::Call{FunctionKind::LambertWm1, {sym("x"), num(-1)}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto node = read_expr_node(doc(c.text));
    // Must be fatal: the next line dereferences node, which holds no value after a refusal.
    ASSERT_TRUE(node.has_value()) << node.error();
    EXPECT_EQ(*node, c.expected);
  }
}

// The message tells which check fired first, so these cases also pin the order of checks. A
// present but unusable "n" is refused even beside a good "s", unlike a non-string "k". In {"^":
// [{"k": "tau"}]} the element's own error comes before "bad power", though the list is too short
// as well.
TEST(ExprRead, RefusesWithItsMessage) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {R"(null)", "an expression node must be an object"},
      {R"([{"n": 1}])", "an expression node must be an object"},
      {R"({"+": [{"n": 1}, 2]})", "an expression node must be an object"},
      {R"({"n": 1e999})", "bad number"},
      {R"({"n": "3"})", "bad number"},
      {R"({"n": null, "s": "x"})", "bad number"},
      {R"({"k": "tau"})", "unknown constant tau"},
      {R"({"k": "E"})", "unknown constant E"},
      {R"({"c": 3})", "bad complex"},
      {R"({"s": 1})", "bad symbol"},
      {R"({"+": {"s": "x"}})", "bad list"},
      {R"({"*": "x"})", "bad list"},
      {R"({"^": 2})", "bad list"},
      {R"({"^": [{"s": "x"}]})", "bad power"},
      {R"({"^": []})", "bad power"},
      {R"({"^": [{"k": "tau"}]})", "unknown constant tau"},  // elements before the count
      {R"({"f": "sqrt", "a": [{"s": "x"}]})", "unsupported function sqrt"},
      {R"({"f": "Sin", "a": [{"s": "x"}]})", "unsupported function Sin"},
      {R"({"f": 1, "a": [{"s": "x"}]})", "unsupported function "},
      {R"({"f": "sin"})", "unknown expression node"},
      {R"({"a": [{"s": "x"}]})", "unknown expression node"},
      {R"({"f": "sin", "a": {"s": "x"}})", "bad list"},
      {R"({"f": "sin", "a": [{"s": "x"}, {"z": 1}]})", "unknown expression node"},
      {R"({"f": "LambertW", "a": []})", "bad LambertW arguments"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 0}, {"n": 0}]})", "bad LambertW arguments"},
      {R"({"f": "LambertW", "a": {"s": "x"}})", "bad LambertW arguments"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 1}]})", "unsupported LambertW branch 1"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 1.0}]})", "unsupported LambertW branch 1"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 0.5}]})", "unsupported LambertW branch 0.5"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": -2.25}]})", "unsupported LambertW branch -2.25"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"k": "e"}]})", "bad LambertW branch"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, 0]})", "bad LambertW branch"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": "0"}]})", "bad LambertW branch"},
      {R"({})", "unknown expression node"},
      {R"({"x": 1})", "unknown expression node"},
      // Arrays too short for their tag: nothing is read past the end.
      {R"({"q": []})", "bad quotient"},
      {R"({"q": [1]})", "bad quotient"},
      {R"({"c": []})", "bad complex"},
      {R"({"c": [1]})", "bad complex"},
      {R"({"f": "sin", "a": []})", "bad sin arguments"},
      {R"({"f": "log1p", "a": []})", "bad log1p arguments"},
  };
  // A LambertW branch has to be a number node, so {"k": "e"} is a bad branch rather than an
  // unsupported one. Number nodes other than 0 and -1 are named in the message in short form, 1.0
  // as "1".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto node = read_expr_node(doc(c.text));
    ASSERT_FALSE(node.has_value());
    EXPECT_EQ(node.error(), c.message);
  }
}

// The second and third elements are both bad, so getting "bad symbol" and not the message for tau
// shows that the first error in list order is returned.
TEST(ExprRead, ListStopsAtTheFirstError) {
  const Json list = doc(R"([{"n": 1}, {"s": 2}, {"k": "tau"}])");
  const auto nodes = read_expr_list(list.items());
  ASSERT_FALSE(nodes.has_value());
  EXPECT_EQ(nodes.error(), "bad symbol");

  const Json good = doc(R"([{"n": 1}, {"s": "y"}])");
  EXPECT_EQ(read_expr_list(good.items()), (std::vector<Node>{num(1), sym("y")}));
  // No elements is a success with an empty vector, not an error.
  EXPECT_EQ(read_expr_list({}), std::vector<Node>{});
}

TEST(ExprRead, PowerCopiesAreDeep) {
  const auto node = read_expr_node(doc(R"({"^": [{"s": "x"}, {"+": [{"n": 1}, {"s": "y"}]}]})"));
  ASSERT_TRUE(node.has_value());
  Node copy = *node;
  EXPECT_EQ(copy, *node);
  // The base is reached through a pointer, so a copy that shared it would carry this change into
  // the original too. The two checks below would then fail: the trees would stay equal and the
  // original's base would read "z".
  std::get<Node::Power>(copy.node).base->node = Node::Symbol{"z"};
  EXPECT_NE(copy, *node);
  EXPECT_EQ(std::get<Node::Symbol>(std::get<Node::Power>(node->node).base->node).name, "x");
}

}  // namespace
}  // namespace nuvo
