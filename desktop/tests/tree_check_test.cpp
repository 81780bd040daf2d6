/*
 * Runs a table of JSON expression trees through read_math_tree and compares either plain success
 * or the exact fault text. Each case goes through nuvo::parse_json first, so even a malformed tree
 * here has to be valid JSON. A node is an array led by a string tag, and the tag decides which
 * arguments must follow. Fault texts are compared whole, so a change of wording in the checker has
 * to be repeated in the table.
 */
#include "math/tree_check.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qorven {
namespace {

// Both views point at string literals, which live as long as the program, so the table needs no
// copies.
struct TreeCase {
  std::string_view tree;   // JSON text
  std::string_view fault;  // empty: the tree passes
};

TEST(ReadMathTree, AcceptsOrNamesTheFirstFault) {
  // The number in an "unknown node" fault leaves out the tag: ["^_", x, y] has 2 arguments. Tags
  // such as i, g and s name their own missing argument instead of a count. A surplus argument
  // passes after f but not after _. Children are read left to right and before later plain
  // arguments, so a bad cell in m is reported ahead of its bad bracket.
  const TreeCase cases[] = {
      // well formed
      {R"j(["g", []])j", ""},
      {R"j(["i", "x", "y"])j", ""},
      {R"j(["k", "v"])j", ""},
      {R"j(["s", 0.25])j", ""},
      {R"j(["L", "∑", null, null])j", ""},
      {R"j(["L", "min", ["i", "t"], ["n", "1"]])j", ""},
      {R"j(["f", ["n", "1"], ["n", "2"], "ignored"])j", ""},
      {R"j(["q", ["i", "x"]])j", ""},
      {R"j(["q", ["i", "x"], ["n", "3"]])j", ""},
      {R"j(["^_", ["i", "S"], ["i", "t"], ["n", "2"]])j", ""},
      {R"j(["m", [[["n", "1"], ["n", "0"]], [["n", "0"], ["n", "1"]]], "(", ")", "c"])j", ""},
      {R"j(["_", ["a", "hat", ["g", [["i", "x"]]]], ["g", [["i", "n"], ["o", "+"], ["i", "h"]]]])j", ""},
      {R"j(["d", "|", "|", ["i", "ϕ"]])j", ""},
      // not a node
      {R"j(5)j", "not a node: 5"},
      {R"j([])j", "not a node: []"},
      {R"j([1, "x"])j", "not a node: [1,\"x\"]"},
      {R"j(["g", ["x"]])j", "not a node: \"x\""},
      {R"j(["g", [{"i": "x"}]])j", "not a node: {\"i\":\"x\"}"},
      // texts, rows, spaces
      {R"j(["i"])j", "i: text"},
      {R"j(["i", 5])j", "i: text"},
      {R"j(["t", null])j", "t: text"},
      {R"j(["g"])j", "g: row"},
      {R"j(["g", "x"])j", "g: row"},
      {R"j(["s"])j", "s: em"},
      {R"j(["s", "1"])j", "s: em"},
      {R"j(["L", 5, null, null])j", "L: text"},
      {R"j(["a", "hat", 5])j", "not a node: 5"},
      {R"j(["a", 1, ["i", "x"]])j", "a: text"},
      {R"j(["d", "(", 1, ["i", "x"]])j", "d: text"},
      {R"j(["m", "rows", "(", ")"])j", "m: rows"},
      {R"j(["m", [[["n", "1"]], "row"], "(", ")"])j", "m: row"},
      {R"j(["m", [[["n", "1"]]], "(", 5])j", "m: text"},
      // argument counts and unknown tags
      {R"j(["q"])j", "unknown node q with 0 arguments"},
      {R"j(["f", ["n", "1"]])j", "unknown node f with 1 arguments"},
      {R"j(["^_", ["i", "x"], ["i", "y"]])j", "unknown node ^_ with 2 arguments"},
      {R"j(["^", ["i", "x"]])j", "unknown node ^ with 1 arguments"},
      {R"j(["_", ["i", "x"], ["i", "y"], ["i", "z"]])j", "unknown node _ with 3 arguments"},
      {R"j(["L", "∑", null])j", "unknown node L with 2 arguments"},
      {R"j(["a", "hat"])j", "unknown node a with 1 arguments"},
      {R"j(["d", "(", ")"])j", "unknown node d with 2 arguments"},
      {R"j(["m", [[["n", "1"]]]])j", "unknown node m with 1 arguments"},
      {R"j(["_^", ["i", "x"], ["i", "y"], ["i", "z"]])j", "unknown node _^ with 3 arguments"},
      {R"j(["sub", ["i", "x"]])j", "unknown node sub with 1 arguments"},
      {R"j(["", ["i", "x"]])j", "unknown node  with 1 arguments"},
      {R"j(["z", "x"])j", "unknown node z with 1 arguments"},
      {R"j(["∑", "x"])j", "unknown node ∑ with 1 arguments"},
      // the first fault, depth first, wins
      {R"j(["g", [["i", 1], ["z", "x"]]])j", "i: text"},
      {R"j(["f", ["q"], ["i", 1]])j", "unknown node q with 0 arguments"},
      {R"j(["L", "∑", ["g"], ["s"]])j", "g: row"},
      {R"j(["L", "∑", null, ["s"]])j", "s: em"},
      {R"j(["m", [[["i", "x"], ["n", 2]]], 1, ")"])j", "n: text"},
  };
  for (const TreeCase& c : cases) {
    // Names the tree in a failure, since all cases share the same assertions.
    SCOPED_TRACE(c.tree);
    const auto tree = nuvo::parse_json(c.tree);
    ASSERT_TRUE(tree.has_value());
    const auto checked = read_math_tree(*tree);
    if (c.fault.empty()) {
      // The streamed error() is evaluated only when the expectation fails, which is when an error
      // exists to be read.
      EXPECT_TRUE(checked.has_value()) << checked.error();
    } else {
      // Has to stop the test here: reading error() below needs a result that holds one.
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error(), c.fault);
    }
  }
}

}  // namespace
}  // namespace qorven
