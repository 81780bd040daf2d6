#pragma once
// UTF-8 text helpers on Unicode code points:
// taking a text apart into code points and back, the Unicode White_Space set,
// trimming, ASCII digits, ASCII letters and their case, Python's repr()
// of a str, and joining a list of texts.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo {

char32_t decode_multibyte_char(std::string_view text, std::size_t& i);

// Decodes the code point starting at text[i] and advances i past it. A byte
// that does not start a well-formed sequence gives U+FFFD and advances by one.
inline char32_t decode_char(std::string_view text, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  return decode_multibyte_char(text, i);
}

// The code points of a UTF-8 text, in order; an empty text gives an empty
// sequence. Never fails: the input is expected to be valid UTF-8, and a byte
// that does not start a well-formed sequence is read as U+FFFD.
std::vector<char32_t> collect_chars(std::string_view text);

// The UTF-8 text of a run of code points (the inverse of collect_chars).
// A surrogate or a value above U+10FFFF is written as U+FFFD.
std::string chars_to_string(std::span<const char32_t> chars);

// Appends the UTF-8 encoding of one code point (U+FFFD for a surrogate or a
// value above U+10FFFF).
void append_utf8(std::string& out, char32_t c);

// The number of code points of a UTF-8 text (bytes that are not continuation
// bytes).
std::size_t count_chars(std::string_view text);

// The Unicode White_Space property: U+0009 to U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space_beyond_ascii(char32_t c);
inline bool is_white_space(char32_t c) {
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  return is_white_space_beyond_ascii(c);
}

// trim_white_space decoding the code points at both ends; it calls this when
// an end is not plain ASCII.
std::string_view trim_white_space_by_code_points(std::string_view text);

// The text without white space (the Unicode White_Space set) at both ends; a
// view into the argument.
inline std::string_view trim_white_space(std::string_view text) {
  // Most texts (list items, numbers, names) start and end in an ASCII byte
  // that is not white space: nothing to trim, and nothing to decode.
  const auto bare_ascii = [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b < 0x80 && !is_white_space(b);
  };
  if (text.empty() || (bare_ascii(text.front()) && bare_ascii(text.back()))) return text;
  return trim_white_space_by_code_points(text);
}

// The text without a leading byte-order mark (U+FEFF), which an editor or
// the clipboard may put before a text and which stands for nothing in it.
inline std::string_view without_byte_order_mark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// The digits 0 to 9, for number texts, which take no other digits.
inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

// The letters A to Z and a to z, for the rules that speak of ASCII letters
// only, and their case.
inline bool is_ascii_upper(char32_t c) { return c >= 'A' && c <= 'Z'; }
inline bool is_ascii_lower(char32_t c) { return c >= 'a' && c <= 'z'; }
inline bool is_ascii_letter(char32_t c) { return is_ascii_upper(c) || is_ascii_lower(c); }
inline char ascii_upper(char c) { return is_ascii_lower(static_cast<unsigned char>(c)) ? static_cast<char>(c - 'a' + 'A') : c; }
inline char ascii_lower(char c) { return is_ascii_upper(static_cast<unsigned char>(c)) ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_upper(std::string_view text);
std::string ascii_lower(std::string_view text);

// Python's repr() of a str: single quotes unless the text holds a
// single quote and no double quote; escapes for tab, line feed, carriage
// return, backslash, the chosen quote, other characters below 32 and 127
// (\xNN, lowercase); everything else, also outside ASCII, copied unchanged.
std::string repr_str(std::string_view text);

// The parts in order with the separator between neighbours; empty for none.
// An empty part still takes its separators ("a", "", "b" joined by "*" give
// "a**b").
std::string join_texts(std::span<const std::string> parts, std::string_view separator);

// A count with a comma between groups of three digits: 3438 -> "3,438".
std::string grouped_count(std::size_t count);

}  // namespace nuvo
