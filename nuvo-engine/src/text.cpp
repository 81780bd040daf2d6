/*
 * Converts between UTF-8 bytes and code points, and builds trimming, case mapping, quoting and
 * number grouping on top. Malformed input does not stop decoding: decode_multibyte_char yields
 * U+FFFD and moves on by one byte, so the loops that use it keep advancing. The functions share no
 * state; trimming returns a view into its argument, while the other text results are new strings.
 */
#include "text.h"

namespace nuvo {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Continuation bytes have the bit form 10xxxxxx.
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

// Expects i inside the text, on a byte of 0x80 or above; decode_char handles ASCII itself. Lead
// bytes C0, C1 and F5 to FF start no valid sequence and fall to the last branch.
char32_t decode_multibyte_char(std::string_view text, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  int len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1Fu;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0Fu;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07u;
    min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  if (i + static_cast<std::size_t>(len) > text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    // Advances by one byte only, so the bytes after a broken lead are read afresh: E2 82 41 gives
    // U+FFFD twice and then A.
    if (!is_continuation(b)) {
      ++i;
      return kReplacement;
    }
    // Each continuation byte adds six bits. For E2 88 92 the value goes 0x2, 0x88, 0x2212, the
    // minus sign.
    c = (c << 6) | (b & 0x3Fu);
  }
  // Refuses values written with more bytes than they need, surrogates, and values beyond Unicode:
  // E0 80 80 decodes to 0, below the minimum of 0x800.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(len);
  return c;
}

std::vector<char32_t> collect_chars(std::string_view text) {
  std::vector<char32_t> out;
  // There are at most as many code points as bytes, so the vector does not grow again.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) out.push_back(decode_char(text, i));
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+00B2 gives C2 B2: the upper bits 2 go into the lead byte, the lower six bits 0x32 into the
    // continuation byte.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string chars_to_string(std::span<const char32_t> chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) append_utf8(out, c);
  return out;
}

// On malformed text this can be less than the size of collect_chars: a stray continuation byte
// counts as 0 here but decodes to one U+FFFD.
std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (char ch : text) n += is_continuation(static_cast<unsigned char>(ch)) ? 0 : 1;
  return n;
}

bool is_white_space_beyond_ascii(char32_t c) {
  switch (c) {
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Text of white space only lets begin reach the end, so the second loop is skipped and the view is
// empty.
std::string_view trim_white_space_by_code_points(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space(decode_char(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the first byte of the last code point.
    std::size_t start = end - 1;
    // Stops after four bytes, the longest UTF-8 sequence, so a long run of stray continuation
    // bytes is not walked back.
    while (start > begin && end - start < 4 &&
           is_continuation(static_cast<unsigned char>(text[start])))
      --start;
    std::size_t next = start;
    const char32_t c = decode_char(text, next);
    // If the decoded character does not finish exactly at end, the last bytes are malformed and
    // are kept.
    if (next != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  // Calls the overload for a single char. Bytes of multibyte characters are not ASCII letters and
  // stay unchanged.
  for (char& c : out) c = ascii_upper(c);
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string repr_str(std::string_view text) {
  const bool has_single = text.find('\'') != std::string_view::npos;
  const bool has_double = text.find('"') != std::string_view::npos;
  // it's is quoted with double quotes and needs no escape; a text with both kinds gets single
  // quotes, with its own single quotes escaped.
  const char quote = (has_single && !has_double) ? '"' : '\'';
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back(quote);
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    // The continue statements go on to the next byte of the loop, so these escapes skip the tests
    // below.
    switch (ch) {
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    if (ch == quote) {
      out.push_back('\\');
      out.push_back(ch);
    } else if (b < 32 || b == 127) {
      out += "\\x";
      // Two hex digits, high half first: byte 27 gives \x1b.
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back(quote);
  return out;
}

std::string join_texts(std::span<const std::string> parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

std::string grouped_count(std::size_t count) {
  const std::string digits = std::to_string(count);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: in 3438 at i = 1, with 3 left.
    // The test i > 0 keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace nuvo
