// The lexical rules of Python over one expression: numbers, names, string
// literals with prefixes, operators, comments and line joining.
#include <unicode/uchar.h>

#include <array>
#include <string_view>

#include "symparse/syntax.h"
#include "text.h"

namespace nuvo {

namespace {

// op() tries the three-character operators, then the two-character ones, then single characters,
// so **= is not read as ** and =.
constexpr std::array<std::string_view, 5> kOps3 = {"**=", "//=", ">>=", "<<=", "..."};
constexpr std::array<std::string_view, 19> kOps2 = {
    "**", "//", "<<", ">>", "<=", ">=", "==", "!=", "->", ":=",
    "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "@=",
};
// An ASCII character that starts no other token and is missing here makes the tokenizer fail; ! is
// accepted only as part of !=.
constexpr std::string_view kOps1 = "+-*/%@&|^~<>()[]{},:.;=";

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }
bool is_numeric(char32_t c) { return u_getNumericValue(static_cast<UChar32>(c)) != U_NO_NUMERIC_VALUE; }

bool name_start(char32_t c) { return is_ascii_letter(c) || c == '_' || (c >= 0x80 && is_alphabetic(c)); }
// Adds digits and, beyond ASCII, characters with a numeric value to what may start a name, so x₂
// is a single name.
bool name_part(char32_t c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || (c >= 0x80 && (is_alphabetic(c) || is_numeric(c)));
}

// A cursor over the code points: run() picks a reader by the current character, and the reader
// appends its token and leaves i_ just behind it. An object serves for one run, since run() moves
// the tokens out.
class Tokenizer {
 public:
  // Keeps a view only; the code points must outlive the tokenizer.
  explicit Tokenizer(std::span<const char32_t> text) : t_(text) {}

  std::optional<std::vector<ExprToken>> run() {
    while (i_ < t_.size()) {
      const char32_t c = t_[i_];
      if (c == '\t' || c == '\f' || c == ' ') {
        ++i_;
      } else if (c == '\n' || c == '\r') {
        // Inside brackets a line break is plain space. Outside it ends the expression, and only
        // blank or comment lines may follow.
        if (depth_ > 0) {
          ++i_;
        } else {
          if (!only_blank_or_comment_lines()) return std::nullopt;
          break;
        }
      } else if (c == '#') {
        while (i_ < t_.size() && t_[i_] != '\n') ++i_;
      } else if (c == '\\') {
        // A backslash is accepted only directly before a line break, which it joins; at the end of
        // the text it fails.
        if (i_ + 1 >= t_.size() || (t_[i_ + 1] != '\r' && t_[i_ + 1] != '\n')) return std::nullopt;
        i_ += 2;
      } else if (is_ascii_digit(c) || (c == '.' && i_ + 1 < t_.size() && is_ascii_digit(t_[i_ + 1]))) {
        number();
      } else if (name_start(c)) {
        if (!name()) return std::nullopt;
      } else if (c == '\'' || c == '"') {
        if (!string_literal()) return std::nullopt;
      } else if (!op()) {
        return std::nullopt;
      }
    }
    tokens_.push_back({TokenKind::END, {}});
    return std::move(tokens_);
  }

 private:
  // Called with i_ on the line break, so the first line seen is empty. After "x", a line "# note"
  // passes and a line "y" does not.
  bool only_blank_or_comment_lines() const {
    std::string rest = chars_to_string(t_.subspan(i_));
    std::size_t start = 0;
    while (start <= rest.size()) {
      std::size_t end = rest.find('\n', start);
      if (end == std::string::npos) end = rest.size();
      std::string_view line(rest.data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      line = trim_white_space(line);
      if (!line.empty() && line.front() != '#') return false;
      start = end + 1;
    }
    return true;
  }

  // Takes the longest run that could belong to a number without checking it, so 1.2.3 comes out as
  // one NUMBER token.
  void number() {
    const std::size_t start = i_;
    auto hex = [&] {
      return i_ - start >= 2 && t_[start] == '0' && (t_[start + 1] == 'x' || t_[start + 1] == 'X');
    };
    while (i_ < t_.size()) {
      const char32_t c = t_[i_];
      if (is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '_') {
        // A sign continues the number only after an exponent letter: 1e-5 is one token. In hex, e
        // is a digit, so 0xe-1 gives 0xe, - and 1. The look back at i_ - 1 is valid because the
        // first character is a digit or a point.
        ++i_;
      } else if ((c == '+' || c == '-') && (t_[i_ - 1] == 'e' || t_[i_ - 1] == 'E') && !hex()) {
        ++i_;
      } else {
        break;
      }
    }
    tokens_.push_back({TokenKind::NUMBER, chars_to_string(t_.subspan(start, i_ - start))});
  }

  bool name() {
    const std::size_t start = i_;
    while (i_ < t_.size() && name_part(t_[i_])) ++i_;
    std::string text = chars_to_string(t_.subspan(start, i_ - start));
    const bool quote_follows = i_ < t_.size() && (t_[i_] == '\'' || t_[i_] == '"');
    // One or two prefix letters directly before a quote belong to the string, as in r'a'; i_
    // already stands on the quote, where string_literal expects it.
    if (quote_follows && text.size() <= 2 && text.find_first_not_of("rRbBuUfF") == std::string::npos)
      return string_literal();
    tokens_.push_back({TokenKind::NAME, std::move(text)});
    return true;
  }

  bool string_literal() {
    const char32_t quote = t_[i_];
    // Three quotes in a row open a long string. An empty '' not followed by a third quote takes
    // the other branch and closes at once.
    if (i_ + 2 < t_.size() && t_[i_ + 1] == quote && t_[i_ + 2] == quote) {
      i_ += 3;
      if (t_.size() - i_ < 3) return false;
      while (true) {
        // Also keeps the unsigned subtraction from wrapping: at least three characters remain
        // before a step of at most two, so i_ cannot pass the end.
        if (t_.size() - i_ < 3) return false;
        if (t_[i_] == quote && t_[i_ + 1] == quote && t_[i_ + 2] == quote) {
          i_ += 3;
          break;
        }
        i_ += t_[i_] == '\\' ? 2 : 1;
      }
    } else {
      ++i_;
      while (true) {
        // A short string must close on its own line. An escape may carry i_ one past the end,
        // which the size test catches first.
        if (i_ >= t_.size() || t_[i_] == '\n') return false;
        const char32_t c = t_[i_];
        if (c == quote) {
          ++i_;
          break;
        }
        i_ += c == '\\' ? 2 : 1;
      }
    }
    tokens_.push_back({TokenKind::STRING, {}});
    return true;
  }

  bool op() {
    const char32_t c = t_[i_];
    // A character beyond ASCII that starts no name becomes an OP token of its own instead of
    // failing here. The casts to char below rely on c being ASCII.
    if (c >= 0x80) {
      tokens_.push_back({TokenKind::OP, chars_to_string(t_.subspan(i_++, 1))});
      return true;
    }
    for (std::size_t len : {3u, 2u}) {
      if (t_.size() - i_ < len) continue;
      const std::string text = chars_to_string(t_.subspan(i_, len));
      const bool known = len == 3 ? std::ranges::find(kOps3, text) != kOps3.end()
                                  : std::ranges::find(kOps2, text) != kOps2.end();
      if (known) {
        i_ += len;
        tokens_.push_back({TokenKind::OP, text});
        return true;
      }
    }
    if (kOps1.find(static_cast<char>(c)) == std::string_view::npos) return false;
    if (c == '(' || c == '[' || c == '{') ++depth_;
    // Counts nesting only, without comparing bracket kinds. A closing bracket too many fails at
    // once. No longer operator contains a bracket, so counting here is enough.
    if ((c == ')' || c == ']' || c == '}') && --depth_ < 0) return false;
    tokens_.push_back({TokenKind::OP, std::string(1, static_cast<char>(c))});
    ++i_;
    return true;
  }

  std::span<const char32_t> t_;
  std::size_t i_ = 0;
  int depth_ = 0;
  std::vector<ExprToken> tokens_;
};

}  // namespace

std::optional<std::vector<ExprToken>> tokenize_expression(std::span<const char32_t> text) {
  return Tokenizer(text).run();
}

}  // namespace nuvo
