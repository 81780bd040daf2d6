// Numbers the reader does not read: digits of other scripts and powers are
// found whole, from their first digit to their last; ordinary numbers and
// the exponents of symbols are left alone.
#include "ask/unreadable_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuvo {
namespace {

// Each unreadable number as its tokens' texts written together.
std::vector<std::string> unreadable_texts(const std::string& question) {
  const std::vector<QuestionToken> tokens = tokenize_question(question);
  std::vector<std::string> texts;
  for (const TokenRange& range : unreadable_numbers(tokens)) {
    std::string text;
    for (std::size_t at = range.first; at < range.end; ++at) text += tokens[at].text;
    texts.push_back(text);
  }
  return texts;
}

TEST(AskUnreadableNumbers, FindsWholeNumbersWrittenOtherwise) {
  const struct {
    std::string question;
    std::vector<std::string> unreadable;
  } cases[] = {
      {"Sen's slope of 12, 14, 13 and 2.5e3, phi = -0.7", {}},
      // Full-width and Arabic-Indic digits, alone or among ASCII digits.
      {"Sen's slope of \uFF11\uFF12, \uFF11\uFF14, 13, 17", {"\uFF11\uFF12", "\uFF11\uFF14"}},
      {"Sen's slope of \u0661\u0662, \u0661\u0664, 13", {"\u0661\u0662", "\u0661\u0664"}},
      {"with 1\uFF12.5 and 3.\uFF15 and \uFF17", {"1\uFF12.5", "3.\uFF15", "\uFF17"}},
      // Their own decimal points join the digits into one number.
      {"\u0661\u0662\u066B\u0665 and \uFF11\uFF0E\uFF15", {"\u0661\u0662\u066B\u0665", "\uFF11\uFF0E\uFF15"}},
      // An exponent of another script, a superscript, a fraction character.
      {"1e\uFF15 and 5\u00B2 and \u00BD", {"1e\uFF15", "5\u00B2", "\u00BD"}},
      // A power of a number is one number, its exponent and sign included.
      {"10^3 items, 10 ^ -3 and 2^n", {"10^3", "10^-3", "2^"}},
      {"\uFF11\uFF10^3", {"\uFF11\uFF10^3"}},
      // The exponent of a symbol is no stated value; a unit word keeps its
      // superscript; white space ends a number.
      {"x^2 + x^\uFF12 + x^-\uFF12 at 5 m\u00B2 and 12 3", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(unreadable_texts(c.question), c.unreadable);
  }
}

}  // namespace
}  // namespace nuvo
