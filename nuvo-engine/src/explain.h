#pragma once
// Explanation templates: sentences with placeholders for a capability's
// inputs and outputs, filled from a solved request's values.
//
// A placeholder is "{" kind ":" name "}" with kind "in" (inputs), "out"
// (outputs), "val" (outputs, then inputs) or "unit" (outputs, then inputs;
// the unit alone), and name an ASCII identifier. Anything else after a "{"
// is plain text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace nuvo {

enum class PlaceholderKind : std::uint8_t { In, Out, Val, Unit };

struct Placeholder {
  PlaceholderKind kind;
  std::string_view name;
  std::size_t length;  // bytes after the "{": kind, ":", name and "}"
  bool operator==(const Placeholder&) const = default;
};

// The placeholder that starts right after a "{", given the template text
// that follows it; nothing when none starts there.
std::optional<Placeholder> parse_placeholder(std::string_view rest);

// One result value as an explanation shows it: yes/no for booleans, integer
// texts with every digit, other numbers with 6 significant digits, texts
// unquoted, lists and objects with ", ", a {"re", "im"} object as "a + bi".
// Nothing for null, or for a list or object holding something without text.
std::optional<std::string> format_value_text(const Json& value);

// The template filled from a result object {"inputs": {name: entry},
// "outputs": {name: entry}}, an entry being {"value": .., "unit": ..}; a
// value is followed by a blank and its unit unless the unit is empty or "1".
// Nothing when any placeholder cannot be filled.
std::optional<std::string> fill_explanation(std::string_view template_text, const Json& result);

}  // namespace nuvo
