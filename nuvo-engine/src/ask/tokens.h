#pragma once
// The question reader's view of a text: words, numbers, bracket groups and
// single symbols, each with its typed text, its lower-cased text and, for a
// number, its value. Questions, documented questions and the pack's names,
// meanings and templates all pass through here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo {

enum class TokenKind : std::uint8_t { Word, Number, Group, Symbol };

struct QuestionToken {
  std::string lower;  // full Unicode lower case (a parenthesised group: a copy of text)
  std::string text;   // as typed, after the character mapping
  double value;       // a Number's value; NaN for every other kind
  bool space_before;  // at the start of the text or after white space
  TokenKind kind;
};

// The reader's limits on one text: characters read and tokens made.
inline constexpr std::size_t kQuestionCharLimit = 2000;
inline constexpr std::size_t kQuestionTokenLimit = 400;

// Splits a text into tokens: at most its first 2000 characters are read and at
// most 400 tokens are made; a leading byte-order mark is not read. Typographic quotes, dashes, the minus sign, the
// multiplication signs and the no-break space are read as their ASCII forms,
// "≤" and "≥" as "<=" and ">=". Never fails.
std::vector<QuestionToken> tokenize_question(std::string_view text);

// The pieces of a text between its commas, each trimmed of white space.
std::vector<std::string> split_group_pieces(std::string_view text);

// Unicode letter (Alphabetic) and the digits that may sit inside a word: an
// ASCII digit or any character of the numeric categories Nd, Nl and No.
bool is_letter(char32_t c);
bool is_word_digit(char32_t c);

}  // namespace nuvo
