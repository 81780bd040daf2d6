/*
 * Builds the result of a substitution from the text between matches and one replacement for each
 * match. All matches are collected first, then a single pass appends to one output string, with
 * the replacement coming from a template or from a function call. Any error on the way ends the
 * whole call, and the partial output is dropped.
 */
#include "pyre/sub.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "py/repr.h"
#include "text.h"

namespace nuvo {

namespace {

// The group number a "\g<...>" name stands for: a number after at most one
// "+", else the first group of that name.
std::expected<std::size_t, PyError> named_reference(const CompiledPattern& pattern, std::string_view name) {
  // "+1" and "1" both give group 1, while "++1" is not all digits and is looked up as a name. A
  // number too large for 64 bits also falls through to the names. Whether the group exists is
  // checked later, in group_text.
  const std::string_view digits = name.starts_with('+') ? name.substr(1) : name;
  if (!digits.empty() && std::ranges::all_of(digits, is_ascii_digit)) {
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec == std::errc() && end == digits.data() + digits.size()) return std::size_t{number};
  }
  for (const GroupName& group : pattern.group_names)
    if (group.name == name) return group.number;
  return std::unexpected(re_error("unknown group name '" + std::string(name) + "'"));
}

// Appends the expansion of `templ` for one match.
std::expected<void, PyError> expand_template(const CompiledPattern& pattern, std::string_view templ,
                                             const CaptureSet& captures, std::string_view subject,
                                             std::string& out) {
  const auto append_group = [&](std::size_t n) -> std::expected<void, PyError> {
    NUVO_TRY(text, group_text(pattern.group_count, captures, n, subject));
    out += text;
    return {};
  };
  std::size_t i = 0;
  while (i < templ.size()) {
    const std::size_t backslash = templ.find('\\', i);
    // With no backslash left the count is larger than what remains, and substr cuts it to the end
    // of the template, so the rest is copied before the loop ends.
    out += templ.substr(i, backslash - i);
    if (backslash == std::string_view::npos) break;
    i = backslash + 1;
    // A lone backslash at the end of the template stands for itself.
    if (i == templ.size()) {
      out += '\\';
      break;
    }
    const char c = templ[i++];
    switch (c) {
      case '\\': out += '\\'; break;
      case 'a': out += '\a'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case 'g': {
        const std::size_t close = templ.find('>', backslash);
        if (close == std::string_view::npos) return std::unexpected(re_error("missing >"));
        // "\g>": the name would have to begin after the ">" that ends it.
        if (close == i) return std::unexpected(re_error("missing <"));
        // For "\g<1>" at the start of a template, i is 2 and close is 4; skipping the one code
        // point at i puts name_start at 3, which leaves "1" as the name.
        const std::size_t name_start = i + code_point_bytes(templ, i);
        NUVO_TRY(group, named_reference(pattern, templ.substr(name_start, close - name_start)));
        NUVO_CHECK(append_group(group));
        i = close + 1;
        break;
      }
      default:
        if (is_ascii_digit(c)) {
          std::size_t n = static_cast<std::size_t>(c - '0');
          // At most two digits are taken, so "\123" is group 12 followed by a plain "3", and "\0"
          // is the whole match.
          if (i < templ.size() && is_ascii_digit(templ[i])) n = n * 10 + static_cast<std::size_t>(templ[i++] - '0');
          NUVO_CHECK(append_group(n));
        } else if (is_ascii_letter(c)) {
          // Only ASCII letters without a meaning are refused; "\." keeps both its characters.
          return std::unexpected(re_error(std::string("bad escape \\") + c));
        } else {
          // The rest of a multi-byte code point is copied by the next round.
          out += '\\';
          out += c;
        }
    }
  }
  return {};
}

}  // namespace

// The result is a view into subject and is valid only as long as that text. The range check must
// come before the lookup, as captures ends at index group_count. A group that took no part gives
// an empty view.
std::expected<std::string_view, PyError> group_text(std::size_t group_count, const CaptureSet& captures,
                                                    std::size_t n, std::string_view subject) {
  if (n > group_count) return std::unexpected(re_error("invalid group reference " + std::to_string(n)));
  const auto& span = captures[n];
  if (!span) return std::string_view();
  return subject.substr(span->start, span->end - span->start);
}

PyResult re_sub(const CompiledPattern& pattern, const PyValue& repl, const PyValue& subject) {
  const std::string_view text = str_text(subject);
  NUVO_TRY(matches, collect_captures(pattern, text));
  // Without a match the text is copied as it is and repl is not looked at.
  if (matches.empty()) return make_str(std::string(text));
  std::string out;
  std::size_t last = 0;
  for (CaptureSet& captures : matches) {
    out += text.substr(last, captures[0]->start - last);
    // Both offsets must be read before the function branch, which moves captures into the match
    // value. With "a1b2", matches at 1 to 2 and 3 to 4 and the replacement "#", the result is
    // "a#b#".
    last = captures[0]->end;
    if (repl.is(Kind::Str)) {
      NUVO_CHECK(expand_template(pattern, str_text(repl), captures, text, out));
    } else if (repl.is(Kind::Function)) {
      const PyValue match = make_match(pattern, subject, std::move(captures));
      NUVO_TRY(result, repl.payload<FunctionBox>().call(std::span<const PyValue>(&match, 1)));
      // The function may return a value of another kind than str; its text form is what gets
      // inserted.
      out += py_str(result);
    } else {
      return std::unexpected(type_error("repl must be a str or a function"));
    }
  }
  out += text.substr(last);
  return make_str(std::move(out));
}

}  // namespace nuvo
