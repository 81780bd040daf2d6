/*
 * Connects method calls on pattern and match values to the matching functions, and turns stored
 * byte spans back into code point positions. A call enters through a call_method override, is
 * chosen by name, and has its arguments checked before any matching starts. Group access on a
 * match, whether by group(), by position or by indexing, goes through resolve_group, so a bad key
 * gives the same Index error in each case.
 */
#include "pyre/methods.h"

#include "py/convert.h"
#include "pyre/sub.h"
#include "text.h"

namespace nuvo {

namespace {

// Counts from the start of the text on each call, so the cost grows with the offset. In "éa" the
// "a" is at byte 2 and gives 1.
std::int64_t code_points_before(std::string_view text, std::size_t offset) {
  return static_cast<std::int64_t>(count_chars(text.substr(0, offset)));
}

// start, end or span of the group a key names, in code points; -1 for a
// group that did not take part.
PyResult group_position(const MatchResult& match, std::string_view name, std::span<const PyValue> args) {
  // Without an argument the positions are those of group 0, the whole match.
  NUVO_TRY(group, resolve_group(match, args.empty() ? make_int(0) : args[0]));
  const auto& span = match.spans[group];
  const std::int64_t start = span ? code_points_before(match.subject_text(), span->start) : -1;
  const std::int64_t end = span ? code_points_before(match.subject_text(), span->end) : -1;
  if (name == "start") return make_int(start);
  if (name == "end") return make_int(end);
  return make_tuple({make_int(start), make_int(end)});
}

// Starts at group 1, so a pattern without groups gives an empty tuple. The fallback stands in for
// each group that took no part.
PyResult groups_tuple(const MatchResult& match, const PyValue& fallback) {
  std::vector<PyValue> items;
  items.reserve(match.spans.size() - 1);
  for (std::size_t g = 1; g < match.spans.size(); ++g) {
    const auto& span = match.spans[g];
    items.push_back(span ? span_str(match.subject_text(), *span) : fallback);
  }
  return make_tuple(std::move(items));
}

// The shape of the result depends on the number of keys: none gives the whole match, one gives
// that group alone, and more give a tuple in the order of the keys. The first key that fails ends
// the call with its error.
PyResult group_call(const MatchResult& match, std::span<const PyValue> args) {
  if (args.empty()) return match_group(match, make_int(0));
  if (args.size() == 1) return match_group(match, args[0]);
  std::vector<PyValue> items;
  items.reserve(args.size());
  for (const PyValue& key : args) {
    NUVO_TRY(text, match_group(match, key));
    items.push_back(std::move(text));
  }
  return make_tuple(std::move(items));
}

// The default 0 suits both uses of this argument: as a position it is the start of the text, and
// as maxsplit it means no limit.
std::expected<std::int64_t, PyError> optional_index(std::span<const PyValue> args, std::size_t at) {
  return args.size() > at ? to_index(args[at]) : std::int64_t{0};
}

}  // namespace

PyResult pattern_method(const PyValue& pattern, std::string_view name, std::span<const PyValue> args) {
  const CompiledPattern& compiled = pattern_of(pattern);
  // The name is tested before the arguments, so an unknown method is reported as unsupported
  // whatever it was called with.
  const bool known = name == "search" || name == "match" || name == "findall" || name == "split" || name == "sub";
  if (!known) return std::unexpected(unsupported("re." + std::string(name)));
  // The text is the first argument except for sub, where the replacement comes first.
  const std::size_t subject_at = name == "sub" ? 1 : 0;
  if (args.size() <= subject_at) return std::unexpected(type_error(std::string(name) + "()"));
  const PyValue& subject = args[subject_at];
  if (!subject.is(Kind::Str)) return std::unexpected(type_error("a str is required"));
  if (name == "sub") return re_sub(compiled, args[0], subject);
  // One number serves four methods: the start position for search, match and findall, and the
  // maximum number of splits for split.
  NUVO_TRY(number, optional_index(args, 1));
  if (name == "search") return re_match(compiled, MatchMode::Search, subject, number);
  if (name == "match") return re_match(compiled, MatchMode::Match, subject, number);
  if (name == "findall") return re_findall(compiled, str_text(subject), number);
  return re_split(compiled, str_text(subject), number);
}

PyResult match_method(const MatchResult& match, std::string_view name, std::span<const PyValue> args) {
  if (name == "group") return group_call(match, args);
  if (name == "groups") return groups_tuple(match, args.empty() ? make_none() : args[0]);
  if (name == "start" || name == "end" || name == "span") return group_position(match, name, args);
  return std::unexpected(unsupported("Match." + std::string(name)));
}

std::expected<std::size_t, PyError> resolve_group(const MatchResult& match, const PyValue& key) {
  if (key.is(Kind::Str)) {
    for (const GroupName& group : match.group_names)
      if (group.name == str_text(key)) return group.number;
    return std::unexpected(index_error());
  }
  // With two groups spans has three entries, so 0, 1 and 2 are accepted while -1 and 3 fall
  // through to the error.
  if (key.is(Kind::Int) && key.as_int() >= 0 && static_cast<std::uint64_t>(key.as_int()) < match.spans.size())
    return static_cast<std::size_t>(key.as_int());
  return std::unexpected(index_error());
}

PyResult match_group(const MatchResult& match, const PyValue& key) {
  NUVO_TRY(group, resolve_group(match, key));
  const auto& span = match.spans[group];
  if (!span) return make_none();
  return span_str(match.subject_text(), *span);
}

std::string pattern_repr(const CompiledPattern& pattern) { return "re.compile(" + repr_str(pattern.text) + ")"; }

std::string match_repr(const MatchResult& match) {
  const std::string_view text = match.subject_text();
  // The dereference relies on group 0 being present in every match. The printed span counts code
  // points: "a" found in "éa" covers bytes 2 to 3 but shows as (1, 2).
  const ByteSpan whole = *match.spans[0];
  return "<re.Match object; span=(" + std::to_string(code_points_before(text, whole.start)) + ", " +
         std::to_string(code_points_before(text, whole.end)) +
         "), match=" + repr_str(text.substr(whole.start, whole.end - whole.start)) + ">";
}

std::string CompiledPattern::repr() const { return pattern_repr(*this); }

// Passes self on rather than this object, because pattern_method takes the value and unwraps the
// payload itself.
PyResult CompiledPattern::call_method(const PyValue& self, std::string_view name,
                                      std::span<const PyValue> args) const {
  return pattern_method(self, name, args);
}

std::string MatchResult::repr() const { return match_repr(*this); }

PyResult MatchResult::call_method(const PyValue&, std::string_view name, std::span<const PyValue> args) const {
  return match_method(*this, name, args);
}

PyResult MatchResult::getitem(const PyValue&, const PyValue& key) const { return match_group(*this, key); }

}  // namespace nuvo
