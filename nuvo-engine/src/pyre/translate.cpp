#include "pyre/translate.h"

#include <algorithm>
#include <optional>

#include "pyre/engine.h"

namespace nuvo {

namespace {

// Python's white space for str patterns (str.isspace): the engine's own "\s"
// leaves out U+001C..U+001F and adds U+180E, so the set is spelled out.
constexpr std::string_view kSpaceMembers =
    "\\t-\\r\\x{1c}-\\x{20}\\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}"
    "\\x{202f}\\x{205f}\\x{3000}";

// Python's "\v" is the vertical tab; the engine's is a class of line breaks.
constexpr std::string_view kVerticalTab = "\\x{0b}";

// The hex digits of Python's "\\uXXXX" or "\\UXXXXXXXX" at the start of
// `rest` (4 or 8 of them), or 0: the engine spells a code point "\\x{...}" and
// refuses an incomplete escape, as Python does.
std::size_t code_escape_digits(char letter, std::string_view rest) {
  const std::size_t digits = letter == 'u' ? 4 : letter == 'U' ? 8 : 0;
  if (digits == 0 || rest.size() < digits) return 0;
  const bool all_hex = rest.substr(0, digits).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
  return all_hex ? digits : 0;
}

// Global flags written at the start of the pattern, "(?x)" or "(?im)", act
// like the caller's flags; "$" and a trailing comment depend on them.
std::int64_t leading_inline_flags(std::string_view text) {
  std::int64_t flags = 0;
  std::size_t i = 0;
  while (text.substr(i).starts_with("(?")) {
    std::size_t j = i + 2;
    std::int64_t group = 0;
    for (; j < text.size() && text[j] != ')'; ++j) {
      switch (text[j]) {
        case 'i': group |= kFlagIgnoreCase; break;
        case 'm': group |= kFlagMultiline; break;
        case 's': group |= kFlagDotAll; break;
        case 'x': group |= kFlagVerbose; break;
        case 'a': case 'L': case 'u': break;
        default: return flags;
      }
    }
    if (j == i + 2 || j == text.size()) return flags;
    flags |= group;
    i = j + 1;
  }
  return flags;
}

// The length of a valid count between braces ('m', 'm,', ',n', 'm,n'), or
// nothing. `body` starts after the "{".
std::optional<std::size_t> count_length(std::string_view body) {
  const std::size_t close = body.find('}');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inner = body.substr(0, close);
  const std::size_t comma = inner.find(',');
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (comma == std::string_view::npos) {
    if (!digits(inner)) return std::nullopt;
  } else {
    const std::string_view low = inner.substr(0, comma);
    const std::string_view high = inner.substr(comma + 1);
    if (!(low.empty() || digits(low)) || !(high.empty() || digits(high))) return std::nullopt;
    if (low.empty() && high.empty()) return std::nullopt;
  }
  return close;
}

// A character class being read: its members, and whether "\S" is one of
// them. The engine cannot subtract sets inside a class, so such a class is
// written as an alternation after its "]" is reached.
struct ClassText {
  bool negated = false;
  bool not_space = false;
  std::string members;

  std::string finish() const {
    std::string body = members;
    // A "^" that was not first in the source must not become first here.
    if (body.starts_with('^')) body.insert(0, 1, '\\');
    const std::string space = "[" + std::string(kSpaceMembers) + "]";
    if (!not_space) return std::string(negated ? "[^" : "[") + members + "]";
    if (negated) return body.empty() ? space : "(?:(?![" + body + "])" + space + ")";
    const std::string non_space = "[^" + std::string(kSpaceMembers) + "]";
    return body.empty() ? non_space : "(?:[" + body + "]|" + non_space + ")";
  }
  // An unterminated class stays unterminated, for the engine to refuse.
  std::string unfinished() const { return std::string(negated ? "[^" : "[") + members; }
};

}  // namespace

std::expected<std::string, PyError> translate_pattern(std::string_view text, std::int64_t flags) {
  const std::int64_t effective = flags | leading_inline_flags(text);
  std::string out;
  out.reserve(text.size() + 16);
  std::optional<ClassText> cls;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::string& sink = cls ? cls->members : out;
    if (c == '\\') {
      if (i + 1 == text.size()) return std::unexpected(re_error("bad escape (end of pattern)"));
      const char next = text[i + 1];
      i += 2;
      if (next == 'Z' && !cls) {
        out += "\\z";
      } else if (const std::size_t digits = code_escape_digits(next, text.substr(i))) {
        sink += "\\x{";
        sink += text.substr(i, digits);
        sink += '}';
        i += digits;
      } else if (next == 'v') {
        sink += kVerticalTab;
      } else if (next == 's') {
        if (cls) {
          sink += kSpaceMembers;
        } else {
          out += '[';
          out += kSpaceMembers;
          out += ']';
        }
      } else if (next == 'S') {
        if (cls) {
          cls->not_space = true;
        } else {
          out += "[^";
          out += kSpaceMembers;
          out += ']';
        }
      } else {
        sink += '\\';
        sink += next;
      }
      continue;
    }
    if (cls) {
      ++i;
      if (c == '[') {
        sink += "\\[";
      } else if (c == ']') {
        out += cls->finish();
        cls.reset();
      } else {
        sink += c;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '$':
        out += (effective & kFlagMultiline) ? "$" : "(?:\\z|(?=\\n\\z))";
        break;
      case '[':
        cls.emplace();
        if (i < text.size() && text[i] == '^') {
          cls->negated = true;
          ++i;
        }
        if (i < text.size() && text[i] == ']') {
          cls->members += "\\]";
          ++i;
        }
        break;
      case '{':
        if (const auto length = count_length(text.substr(i))) {
          out += '{';
          if (text[i] == ',') out += '0';
          out += text.substr(i, *length);
          out += '}';
          i += *length + 1;
        } else {
          out += "\\{";
        }
        break;
      case '}': out += "\\}"; break;
      case '#':
        out += c;
        if (effective & kFlagVerbose) {
          // A verbose comment runs to the end of the line; a bracket or brace
          // in it is no syntax.
          const std::size_t line_end = std::min(text.find('\n', i), text.size());
          out += text.substr(i, line_end - i);
          i = line_end;
        }
        break;
      default: out += c;
    }
  }
  if (cls) out += cls->unfinished();
  // A comment at the end of a verbose pattern would swallow the ")" that the
  // anchored forms put after it.
  if (effective & kFlagVerbose) out += '\n';
  return out;
}

}  // namespace nuvo
