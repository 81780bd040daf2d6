/*
 * Turns a text into tokens in one left-to-right pass. The characters are first mapped to ASCII
 * forms where typography differs, and the later scanners work on positions in that mapped list. At
 * each position the token kinds are tried in a fixed order: bracket group, number, word, then
 * single symbol as the fallback. A scanner returns the position after its token, and the main loop
 * resumes there.
 */
#include "ask/tokens.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

#include "engine/input_value.h"
#include "py/str_methods.h"
#include "text.h"

namespace nuvo {
namespace {

// A character maps to at most two, so this bound covers the whole mapped text.
constexpr std::size_t kMappedCharLimit = 2 * kQuestionCharLimit;

// The text's first 2000 characters with the typographic forms read as ASCII.
std::vector<char32_t> mapped_chars(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  // Counts characters read, not written: 2000 signs such as "≤" give 4000 mapped characters.
  for (std::size_t taken = 0; i < text.size() && taken < kQuestionCharLimit; ++taken) {
    const char32_t c = decode_char(text, i);
    switch (c) {
      case 0x00A0: out.push_back(U' '); break;
      case 0x00B7: case 0x00D7: case 0x22C5: out.push_back(U'*'); break;
      case 0x2212: case 0x2013: case 0x2014: out.push_back(U'-'); break;
      case 0x2018: case 0x2019: out.push_back(U'\''); break;
      case 0x201C: case 0x201D: out.push_back(U'"'); break;
      case 0x2264: out.insert(out.end(), {U'<', U'='}); break;
      case 0x2265: out.insert(out.end(), {U'>', U'='}); break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string slice(const std::vector<char32_t>& chars, std::size_t from, std::size_t to) {
  return chars_to_string(std::span(chars).subspan(from, to - from));
}

bool is_number_piece(std::string_view piece) {
  if (piece.empty() || std::ranges::none_of(piece, [](char c) { return is_ascii_digit(c); })) return false;
  // Restricting the characters keeps spellings such as "inf" or "1_000" out, whatever read_decimal
  // would make of them.
  const bool allowed = std::ranges::all_of(piece, [](char c) {
    return is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
  });
  return allowed && read_decimal(piece).has_value();
}

// A parenthesised list of at least two numbers starting at k: its rewritten
// text and the position after its ")".
std::optional<std::pair<std::string, std::size_t>> number_list_group(const std::vector<char32_t>& chars,
                                                                     std::size_t k) {
  const std::size_t last = std::min(chars.size(), k + 1 + kMappedCharLimit);
  std::size_t close = k + 1;
  while (close < last && chars[close] != U'(' && chars[close] != U')') ++close;
  // An inner "(" ends the attempt, so in "(1, (2, 3))" the outer bracket becomes a symbol and only
  // "(2, 3)" a group.
  if (close >= last || chars[close] != U')') return std::nullopt;
  const std::vector<std::string> pieces = split_group_pieces(slice(chars, k + 1, close));
  // A single number in parentheses is no list, so "(5)" is left to become three tokens.
  if (pieces.size() < 2 || pieces.size() > kQuestionCharLimit) return std::nullopt;
  std::string text = "(";
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (!is_number_piece(pieces[p])) return std::nullopt;
    if (p > 0) text += ", ";
    text += pieces[p];
  }
  text += ')';
  return std::pair{std::move(text), close + 1};
}

// The position of the "]" that closes the "[" at k, if it closes in reach.
std::optional<std::size_t> closing_bracket(const std::vector<char32_t>& chars, std::size_t k) {
  const std::size_t last = std::min(chars.size(), k + kMappedCharLimit + 1);
  // Expects a "[" at k, which raises the depth to 1 before a "]" can lower it; "[[1,2],[3]]" is
  // therefore taken whole.
  std::size_t depth = 0;
  for (std::size_t j = k; j < last; ++j) {
    if (chars[j] == U'[') ++depth;
    if (chars[j] == U']' && --depth == 0) return j;
  }
  return std::nullopt;
}

// Tests whether an unsigned number starts at j itself, ".5" included.
bool digit_follows(const std::vector<char32_t>& chars, std::size_t j) {
  if (j >= chars.size()) return false;
  if (is_ascii_digit(chars[j])) return true;
  return chars[j] == U'.' && j + 1 < chars.size() && is_ascii_digit(chars[j + 1]);
}

// A sign belongs to the number after it only where it cannot be an operator.
bool sign_starts_number(const std::vector<char32_t>& chars, std::size_t k) {
  // In "5-3" the minus follows a digit and stays a symbol, while "5 -3" and "(-3" give the number
  // -3.
  if ((chars[k] != U'+' && chars[k] != U'-') || !digit_follows(chars, k + 1)) return false;
  if (k == 0 || is_white_space(chars[k - 1])) return true;
  return std::u32string_view(U"([{,=:;<>").find(chars[k - 1]) != std::u32string_view::npos;
}

std::size_t skip_digits(const std::vector<char32_t>& chars, std::size_t j) {
  while (j < chars.size() && is_ascii_digit(chars[j])) ++j;
  return j;
}

// The end of the number that starts at k (sign included).
std::size_t number_end(const std::vector<char32_t>& chars, std::size_t k) {
  std::size_t j = k;
  if (chars[j] == U'+' || chars[j] == U'-') ++j;
  j = skip_digits(chars, j);
  // The point needs a digit after it, so the full stop in "is 3." stays outside the number.
  if (j + 1 < chars.size() && chars[j] == U'.' && is_ascii_digit(chars[j + 1])) j = skip_digits(chars, j + 1);
  if (j < chars.size() && (chars[j] == U'e' || chars[j] == U'E')) {
    std::size_t e = j + 1;
    if (e < chars.size() && (chars[e] == U'+' || chars[e] == U'-')) ++e;
    const std::size_t digits_end = skip_digits(chars, e);
    const bool letter_after = digits_end < chars.size() && is_letter(chars[digits_end]);
    // The exponent is taken only with digits and no letter behind them: "2e3" is one number, but
    // "2em" gives 2 and "em", and "2e3x" gives 2 and "e3x".
    if (digits_end > e && !letter_after) j = digits_end;
  }
  return j;
}

std::size_t word_end(const std::vector<char32_t>& chars, std::size_t k) {
  std::size_t j = k + 1;
  while (j < chars.size()) {
    const char32_t c = chars[j];
    if (is_letter(c) || is_word_digit(c) || c == U'_') {
      // A hyphen or apostrophe joins only when a letter follows: "x-ray" is one word, while "x-2"
      // splits into "x", "-" and 2.
      ++j;
    } else if ((c == U'-' || c == U'\'') && j + 1 < chars.size() && is_letter(chars[j + 1])) {
      ++j;
    } else {
      break;
    }
  }
  return j;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

bool is_letter(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_word_digit(char32_t c) {
  if (c < 0x80) return is_ascii_digit(c);
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Empty pieces are kept, so "1,,2" gives three and an empty text gives one; number_list_group
// relies on this to turn such lists down.
std::vector<std::string> split_group_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    pieces.emplace_back(trim_white_space(text.substr(start, comma - start)));
    if (comma == std::string_view::npos) return pieces;
    start = comma + 1;
  }
}

std::vector<QuestionToken> tokenize_question(std::string_view text) {
  const std::vector<char32_t> chars = mapped_chars(without_byte_order_mark(text));
  std::vector<QuestionToken> tokens;
  std::size_t k = 0;
  while (k < chars.size() && tokens.size() < kQuestionTokenLimit) {
    const char32_t c = chars[k];
    if (is_white_space(c)) {
      ++k;
      continue;
    }
    const bool space_before = k == 0 || is_white_space(chars[k - 1]);
    auto push = [&](std::string token_text, TokenKind kind, double value, std::size_t end) {
      // Lower-cased before the next line moves the text away.
      std::string lower = lower_text(token_text);
      tokens.push_back({std::move(lower), std::move(token_text), value, space_before, kind});
      k = end;
    };
    if (c == U'(') {
      if (auto group = number_list_group(chars, k)) {
        // Bypasses push because the text is the rewritten list, "(1 ,2)" becoming "(1, 2)", and
        // needs no lower-casing beyond a copy.
        tokens.push_back({group->first, group->first, kNaN, space_before, TokenKind::Group});
        k = group->second;
        continue;
      }
    }
    if (c == U'[') {
      if (const auto close = closing_bracket(chars, k)) {
        push(slice(chars, k, *close + 1), TokenKind::Group, kNaN, *close + 1);
        continue;
      }
    }
    // Comes before the word and symbol branches so that a sign or point that opens a number is not
    // split off as a symbol.
    if (sign_starts_number(chars, k) || digit_follows(chars, k)) {
      const std::size_t end = number_end(chars, k);
      std::string number = slice(chars, k, end);
      // A spelling that read_decimal turns down still becomes a Number token, with NaN as its
      // value.
      const double value = read_decimal(number).value_or(kNaN);
      push(std::move(number), TokenKind::Number, value, end);
    } else if (is_letter(c) || c == U'_') {
      const std::size_t end = word_end(chars, k);
      push(slice(chars, k, end), TokenKind::Word, kNaN, end);
    } else {
      // Consumes exactly one character, so the loop advances even on a bracket that opened no
      // group.
      push(slice(chars, k, k + 1), TokenKind::Symbol, kNaN, k + 1);
    }
  }
  return tokens;
}

}  // namespace nuvo
