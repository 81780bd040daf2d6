#pragma once
// The methods of str values: searching, replacing, splitting, stripping, case
// mapping, widening and the character-class predicates. Positions and lengths
// count code points; the receiver is never changed.
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "py/value.h"

namespace nuvo {

// Runs the str method `name` on the receiver's text. A name that is not a str
// method gives Unsupported "str.{name}".
PyResult str_method(std::string_view text, std::string_view name,
                     std::span<const PyValue> args);

// The text of argument i: Type "missing argument" when there is none, Type
// "a str is required" when it is not a str. The view lives as long as args.
std::expected<std::string_view, PyError> str_arg(std::span<const PyValue> args,
                                                 std::size_t i);

// The full Unicode lower-case mapping of a text, as str.lower() makes it
// (final sigma included).
std::string lower_text(std::string_view text);

// The text without its trailing white space (the Unicode White_Space set); a
// view into the argument.
std::string_view rstrip_whitespace(std::string_view text);

}  // namespace nuvo
