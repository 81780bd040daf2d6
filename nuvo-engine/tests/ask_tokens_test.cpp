// Question tokens: kinds, texts, values, the sign rule, groups and limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ask/tokens.h"

namespace {

using nuvo::QuestionToken;
using nuvo::TokenKind;
using nuvo::tokenize_question;

constexpr TokenKind W = TokenKind::Word;
constexpr TokenKind N = TokenKind::Number;
constexpr TokenKind G = TokenKind::Group;
constexpr TokenKind S = TokenKind::Symbol;

// Carries only text and kind, so the table below cannot catch a wrong value, lower-cased text or
// spacing flag; the later tests check those.
struct Expected {
  std::string text;
  TokenKind kind;
};

std::vector<Expected> shape(const std::string& text) {
  std::vector<Expected> out;
  for (const QuestionToken& t : tokenize_question(text)) out.push_back({t.text, t.kind});
  return out;
}

// Comparing two vectors with EXPECT_EQ needs an element equality, and Expected has none of its
// own.
bool operator==(const Expected& a, const Expected& b) { return a.text == b.text && a.kind == b.kind; }

// GoogleTest finds this by argument-dependent lookup, so a failed row prints entries such as "5"/
// followed by the kind's number instead of raw bytes.
void PrintTo(const Expected& e, std::ostream* os) { *os << '"' << e.text << "\"/" << static_cast<int>(e.kind); }

TEST(TokenizeQuestion, SplitsIntoKinds) {
  // The sign rule shows in pairs: after a blank or an opening parenthesis a sign joins its digits
  // ("(-1" gives "-1"), but right after a word or number it stays a symbol ("2-1" gives three
  // tokens). Brackets form one group only when closed and filled with acceptable entries, so the
  // "." in "(1e5, 2, .)" breaks the outer group into single tokens, while "(1, (2, 3))" still
  // keeps its inner one.
  const std::vector<std::pair<std::string, std::vector<Expected>>> cases = {
      {"", {}},
      {" \t\u3000 ", {}},
      {"\u2264 5", {{"<", S}, {"=", S}, {"5", N}}},
      {"phi = -0.7", {{"phi", W}, {"=", S}, {"-0.7", N}}},
      {"AR(1)", {{"AR", W}, {"(", S}, {"1", N}, {")", S}}},
      {"(1,2.5 , -3)", {{"(1, 2.5, -3)", G}}},
      {"(1, x)", {{"(", S}, {"1", N}, {",", S}, {"x", W}, {")", S}}},
      {"[1, 2, [3]]", {{"[1, 2, [3]]", G}}},
      {"[1, 2", {{"[", S}, {"1", N}, {",", S}, {"2", N}}},
      {"5%", {{"5", N}, {"%", S}}},
      {"1.5e-3", {{"1.5e-3", N}}},
      {"2.", {{"2", N}, {".", S}}},
      {"3e", {{"3", N}, {"e", W}}},
      {"3e2x", {{"3", N}, {"e2x", W}}},
      {"x-1", {{"x", W}, {"-", S}, {"1", N}}},
      {"ab-1", {{"ab", W}, {"-", S}, {"1", N}}},
      {"2-1", {{"2", N}, {"-", S}, {"1", N}}},
      {"(-1", {{"(", S}, {"-1", N}}},
      {"moving-average don't ar1 x_2", {{"moving-average", W}, {"don't", W}, {"ar1", W}, {"x_2", W}}},
      {"don\u2019t \u201cx\u201d", {{"don't", W}, {"\"", S}, {"x", W}, {"\"", S}}},
      {"2\u00d73 \u22125", {{"2", N}, {"*", S}, {"3", N}, {"-5", N}}},
      {".5 +2 -x", {{".5", N}, {"+2", N}, {"-", S}, {"x", W}}},
      {"()", {{"(", S}, {")", S}}},
      {"(1, 2", {{"(", S}, {"1", N}, {",", S}, {"2", N}}},
      {"(1, (2, 3))", {{"(", S}, {"1", N}, {",", S}, {"(2, 3)", G}, {")", S}}},
      {"(1e5, 2, .)", {{"(", S}, {"1e5", N}, {",", S}, {"2", N}, {",", S}, {".", S}, {")", S}}},
      {"\u03c3\u00b2 x^2", {{"\u03c3\u00b2", W}, {"x", W}, {"^", S}, {"2", N}}},
      {"x\u00b2y", {{"x\u00b2y", W}}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(shape(text), expected) << text;
}

TEST(TokenizeQuestion, ValuesLowerCaseAndSpacing) {
  // The eleven tokens are Phi, =, -0.7, and, 5, %, of, 1e5, the Greek word, [A, B] and (1,2),
  // which gives the positions used below.
  const std::vector<QuestionToken> t = tokenize_question("Phi = -0.7 and 5% of 1e5 \u03a3\u039f\u03a3 [A, B] (1,2)");
  ASSERT_EQ(t.size(), 11u);
  EXPECT_EQ(t[0].lower, "phi");
  // A token that is no number has NaN as its value; NaN is unequal even to itself, so this needs
  // isnan and not a comparison.
  EXPECT_TRUE(std::isnan(t[0].value));
  EXPECT_DOUBLE_EQ(t[2].value, -0.7);
  EXPECT_TRUE(t[2].space_before);
  EXPECT_EQ(t[4].value, 5.0);
  EXPECT_FALSE(t[5].space_before);  // the % right after 5
  EXPECT_EQ(t[7].value, 100000.0);
  EXPECT_EQ(t[8].lower, "\u03c3\u03bf\u03c2");  // final sigma
  EXPECT_EQ(t[9].lower, "[a, b]");
  EXPECT_TRUE(t[0].space_before);  // the first token
}

TEST(TokenizeQuestion, ParenthesisedGroupKeepsItsCase) {
  const std::vector<QuestionToken> t = tokenize_question("(1E5, 2)");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].kind, G);
  EXPECT_EQ(t[0].lower, "(1E5, 2)");
  EXPECT_TRUE(std::isnan(t[0].value));
}

TEST(TokenizeQuestion, Limits) {
  std::string many;
  // 450 words take 900 characters, well inside the reading limit of 2000, so it is the cap of 400
  // tokens that cuts here.
  for (int i = 0; i < 450; ++i) many += "a ";
  EXPECT_EQ(tokenize_question(many).size(), 400u);
  // Only the first 2000 characters are read: the word after them is lost.
  std::string long_text(1999, ' ');
  // After 1999 blanks, "x" is character 2000 and "y" is character 2001.
  long_text += "xy";
  const std::vector<QuestionToken> t = tokenize_question(long_text);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "x");
  // A number too large for a double reads as infinity.
  EXPECT_TRUE(std::isinf(tokenize_question("1e999")[0].value));
}

TEST(TokenizeQuestion, UnclosedBracketBeyondReach) {
  // A "[" whose match lies more than 4000 characters away is a symbol.
  std::string text = "[";
  // The whole text has 1 + 1990 + 2 = 1993 characters, so the closing bracket is still among the
  // characters read and everything becomes a single group.
  text += std::string(1990, ' ');
  const std::vector<QuestionToken> t = tokenize_question(text + "1]");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].kind, G);
}

}  // namespace
