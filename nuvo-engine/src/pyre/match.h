#pragma once
// Matching with a compiled pattern: match, search and fullmatch from a start
// position, findall, split, the standard iteration over a whole text, and
// the re.Match values with their group lookups. Positions that callers give
// or receive count code points; the engine works in UTF-8 byte offsets.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/value.h"
#include "pyre/pattern.h"

namespace nuvo {

enum class MatchMode : std::uint8_t { Match, Search, Fullmatch };

// The payload of a re.Match value; never changed. It keeps its subject alive
// but not its pattern. Its operations are defined with the match methods
// (pyre/methods.cpp).
struct MatchResult final : ExtensionBox {
  CaptureSet spans;  // groups 0 .. group count
  std::vector<GroupName> group_names;
  PyValue subject;  // a str

  MatchResult(CaptureSet s, std::vector<GroupName> names, PyValue subj)
      : spans(std::move(s)), group_names(std::move(names)), subject(std::move(subj)) {}
  std::string_view subject_text() const { return str_text(subject); }

  std::string repr() const override;
  PyResult call_method(const PyValue& self, std::string_view name, std::span<const PyValue> args) const override;
  PyResult getitem(const PyValue& self, const PyValue& key) const override;
};

inline const MatchResult& match_of(const PyValue& v) { return v.payload<MatchResult>(); }

// The bytes of the code point that starts at `offset` (< text size); a stray
// byte counts as one.
std::size_t code_point_bytes(std::string_view text, std::size_t offset);

// The byte offset of code point `pos` of `text`: 0 for a negative pos, the
// byte length for a pos at or past the end.
std::size_t char_range_to_bytes(std::string_view text, std::int64_t pos);

// A re.Match value, or None when there is no match. In modes "match" and
// "fullmatch" the match must begin at pos; "\A" and "^" never match at a
// pos past 0, while look-behind sees the text before pos.
PyResult re_match(const CompiledPattern& pattern, MatchMode mode, const PyValue& subject,
                  std::int64_t pos);

// Every match of the whole text, the way the engine iterates: after an empty
// match the search moves one code point on, and an empty match that ends
// where the previous reported match ended is skipped.
std::expected<std::vector<CaptureSet>, PyError> collect_captures(const CompiledPattern& pattern,
                                                                 std::string_view subject);

// A list with one item per match: the whole match, group 1, or a tuple of
// groups 1.. (a group that did not take part gives ''). From a pos past 0
// the matches come from a plain scan that skips nothing.
PyResult re_findall(const CompiledPattern& pattern, std::string_view subject, std::int64_t pos);

// The pieces between matches, each followed by the match's groups (None for
// one that did not take part); maxsplit 0 or negative means no limit.
PyResult re_split(const CompiledPattern& pattern, std::string_view subject, std::int64_t maxsplit);

// A new str of the text a span covers.
PyValue span_str(std::string_view subject, ByteSpan span);

PyValue make_match(const CompiledPattern& pattern, const PyValue& subject, CaptureSet captures);

}  // namespace nuvo
