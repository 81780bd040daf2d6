/*
 * Checks read_assignments, which reads lists such as "a = 1, b = false", and scan_formula, which
 * finds the variables of a boolean formula and where they stand. Both return an empty optional for
 * text they refuse, and both report positions as offsets into the text.
 */
#include "figures/assignments.h"

#include <gtest/gtest.h>

namespace nuvo {
namespace {

// Spans are half-open: in "a = 1, b = false" the value of b runs from 11 to 16. Refused text gives
// an empty vector.
std::vector<std::string> value_words(std::string_view text) {
  std::vector<std::string> words;
  const std::optional<std::vector<Assignment>> list = read_assignments(text);
  if (!list) return words;
  for (const Assignment& a : *list)
    words.push_back(a.name + "=" + std::string(text.substr(a.value_start, a.value_end - a.value_start)));
  return words;
}

TEST(BooleanAssignments, ListsAndTheirValueSpans) {
  EXPECT_EQ(value_words("a = 1, b = false"), (std::vector<std::string>{"a=1", "b=false"}));
  EXPECT_EQ(value_words("x:T;y:f"), (std::vector<std::string>{"x=T", "y=f"}));
  EXPECT_EQ(value_words("p =  TRUE ,q=0"), (std::vector<std::string>{"p=TRUE", "q=0"}));
  EXPECT_EQ(value_words("A=1 a=0"), (std::vector<std::string>{"A=1", "a=0"}));
  // A separator is optional: the value ends after the digit, and the underscore starts the next
  // name.
  EXPECT_EQ(value_words("a=1_b=0"), (std::vector<std::string>{"a=1", "_b=0"}));
  EXPECT_EQ(value_words("a=1 b=1 c=1 d=1 e=1 f=1").size(), 6u);
}

TEST(BooleanAssignments, TextsThatAreNotLists) {
  for (std::string_view text : {"a=1 a=0", "a=1 b=1 c=1 d=1 e=1 f=1 g=1", "a = yes", "a = 2", "a =", "a 1", "1 = a",
                                "", " ,; ", "a=1.", "a = true b"})
    EXPECT_FALSE(read_assignments(text).has_value()) << text;
  // Trailing spaces alone bring the text to 401 bytes, so its length is the reason for the
  // refusal.
  EXPECT_FALSE(read_assignments("a=1" + std::string(398, ' ')).has_value());  // 401 bytes
}

// Formulas need not be complete: a missing operand or an open bracket is accepted.
TEST(BooleanFormulas, AcceptedFormulasAndTheirVariables) {
  const struct {
    std::string_view text;
    std::vector<std::string> variables;
  } cases[] = {
      {"a -> b", {"a", "b"}},  {"a => b", {"a", "b"}},       {"a <-> b", {"a", "b"}},
      {"a <=> b", {"a", "b"}}, {"not a", {"a"}},             {"and a", {"a"}},
      {"a and", {"a"}},        {"((a or", {"a"}},            {"A AND NOT B", {"A", "B"}},
      {"1 and a", {"a"}},      {"a_1 xor true", {"a_1"}},    {"a \u2227 \u00acb", {"a", "b"}},
      {"a \u2295 b", {"a", "b"}}, {"a\u3000implies\u3000b", {"a", "b"}},
  };
  for (const auto& [text, variables] : cases) {
    const std::optional<FormulaScan> scan = scan_formula(text);
    ASSERT_TRUE(scan.has_value()) << text;
    EXPECT_EQ(scan->variables, variables) << text;
  }
  const std::optional<FormulaScan> scan = scan_formula("b and a and B");
  ASSERT_TRUE(scan.has_value());
  // Variables are sorted with capitals first, while uses keep the order of the text.
  EXPECT_EQ(scan->variables, (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_EQ(scan->uses, (std::vector<VariableUse>{{0, 1, "b"}, {6, 7, "a"}, {12, 13, "B"}}));
}

// Refused texts include those lacking an operator or a variable, numbers other than 0 and 1, and a
// seventh variable.
TEST(BooleanFormulas, TextsThatAreNotFormulas) {
  for (std::string_view text : {"a - b", "a <= b", "a == b", "a", "a b", "true and false", "10 and a", "a and 2",
                                "a and 1.0", "a and \u00e9", "a or b or c or d or e or f or g", "a -"})
    EXPECT_FALSE(scan_formula(text).has_value()) << text;
  // Repeating one variable keeps the variable count at one while the text grows to 401 bytes.
  std::string long_formula = "a";
  while (long_formula.size() <= 400) long_formula += " or a";
  EXPECT_FALSE(scan_formula(long_formula).has_value());
}

}  // namespace
}  // namespace nuvo
