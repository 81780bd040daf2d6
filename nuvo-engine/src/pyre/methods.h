#pragma once
// The methods of re.Pattern and re.Match values, their group lookups and
// their text forms.
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "py/value.h"
#include "pyre/match.h"

namespace nuvo {

// search, match, findall, split and sub of a re.Pattern value; any other
// name is `Unsupported` "re.{}".
PyResult pattern_method(const PyValue& pattern, std::string_view name, std::span<const PyValue> args);

// group, groups, start, end and span of a re.Match value; any other name is
// `Unsupported` "Match.{}".
PyResult match_method(const MatchResult& match, std::string_view name, std::span<const PyValue> args);

// The group a key names: a str names a group, an int (not a bool) is its
// number 0 .. group count; anything else is an Index error.
std::expected<std::size_t, PyError> resolve_group(const MatchResult& match, const PyValue& key);

// The group's text, or None when it did not take part.
PyResult match_group(const MatchResult& match, const PyValue& key);

std::string pattern_repr(const CompiledPattern& pattern);
std::string match_repr(const MatchResult& match);

}  // namespace nuvo
