#include "ask/unreadable_numbers.h"

#include <algorithm>
#include <string_view>

#include "text.h"

namespace nuvo {
namespace {

bool is_symbol(const QuestionToken& token, std::string_view text) {
  return token.kind == TokenKind::Symbol && token.text == text;
}

// A digit of another script: the tokenizer reads only ASCII digits into
// numbers and leaves any other numeric character as a symbol of its own.
bool is_foreign_digit(const QuestionToken& token) {
  if (token.kind != TokenKind::Symbol) return false;
  std::size_t i = 0;
  const char32_t c = decode_char(token.text, i);
  return c >= 0x80 && is_word_digit(c);
}

// "e" followed by digits of which one is of another script: the exponent of
// "1e５", which the tokenizer leaves as a word after the number 1.
bool is_foreign_exponent(const QuestionToken& token) {
  if (token.kind != TokenKind::Word || token.text.size() < 2 || (token.text[0] != 'e' && token.text[0] != 'E'))
    return false;
  bool foreign = false;
  for (std::size_t i = 1; i < token.text.size();) {
    const char32_t c = decode_char(token.text, i);
    if (!is_word_digit(c)) return false;
    foreign = foreign || c >= 0x80;
  }
  return foreign;
}

bool is_digit_token(const QuestionToken& token) {
  return token.kind == TokenKind::Number || is_foreign_digit(token);
}

// ".", or the decimal point of another script (Arabic "٫", full-width "．").
bool is_decimal_point(const QuestionToken& token) {
  return is_symbol(token, ".") || is_symbol(token, "\u066B") || is_symbol(token, "\uFF0E");
}

bool written_together(std::span<const QuestionToken> tokens, std::size_t at) {
  return at < tokens.size() && !tokens[at].space_before;
}

// The end of the digits written together from `first`, and whether a digit
// of another script is among them.
std::pair<std::size_t, bool> digits_end(std::span<const QuestionToken> tokens, std::size_t first) {
  bool foreign = is_foreign_digit(tokens[first]);
  std::size_t end = first + 1;
  while (written_together(tokens, end)) {
    const QuestionToken& token = tokens[end];
    if (is_digit_token(token)) {
      foreign = foreign || is_foreign_digit(token);
      ++end;
    } else if (is_foreign_exponent(token)) {
      foreign = true;
      ++end;
    } else if (is_decimal_point(token) && written_together(tokens, end + 1) && is_digit_token(tokens[end + 1])) {
      ++end;
    } else {
      break;
    }
  }
  return {end, foreign};
}

// The end of the power whose "^" is at `caret`: its sign and exponent when
// a number follows, else the "^" alone.
std::size_t power_end(std::span<const QuestionToken> tokens, std::size_t caret) {
  std::size_t at = caret + 1;
  if (at + 1 < tokens.size() && (is_symbol(tokens[at], "-") || is_symbol(tokens[at], "+")) &&
      is_digit_token(tokens[at + 1]))
    ++at;
  if (at < tokens.size() && is_digit_token(tokens[at])) return digits_end(tokens, at).first;
  return caret + 1;
}

// The exponent of a power whose base is no number ("x^2", "x^-2"): no
// stated value, whatever its digits.
bool is_exponent(std::span<const QuestionToken> tokens, std::size_t at) {
  if (at > 0 && is_symbol(tokens[at - 1], "^")) return true;
  return at > 1 && (is_symbol(tokens[at - 1], "-") || is_symbol(tokens[at - 1], "+")) &&
         is_symbol(tokens[at - 2], "^");
}

}  // namespace

std::vector<TokenRange> unreadable_numbers(std::span<const QuestionToken> tokens) {
  std::vector<TokenRange> ranges;
  for (std::size_t p = 0; p < tokens.size(); ++p) {
    if (!is_digit_token(tokens[p])) continue;
    auto [end, unreadable] = digits_end(tokens, p);
    const bool exponent = is_exponent(tokens, p);
    if (!exponent && end < tokens.size() && is_symbol(tokens[end], "^")) {
      end = power_end(tokens, end);
      unreadable = true;
    }
    if (unreadable && !exponent) ranges.push_back({p, end});
    p = end - 1;
  }
  return ranges;
}

std::size_t mark_unreadable_numbers(std::span<const QuestionToken> tokens, std::vector<bool>& marks) {
  const std::vector<TokenRange> ranges = unreadable_numbers(tokens);
  for (const TokenRange& range : ranges)
    std::fill(marks.begin() + static_cast<std::ptrdiff_t>(range.first),
              marks.begin() + static_cast<std::ptrdiff_t>(range.end), true);
  return ranges.size();
}

}  // namespace nuvo
