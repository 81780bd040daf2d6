#pragma once
// Rewriting a pattern in Python's `re` syntax into the engine's syntax.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "py/value.h"

namespace nuvo {

// The flag bits the runtime accepts, with their inline letters.
inline constexpr std::int64_t kFlagIgnoreCase = 2;
inline constexpr std::int64_t kFlagMultiline = 8;
inline constexpr std::int64_t kFlagDotAll = 16;
inline constexpr std::int64_t kFlagVerbose = 64;

// The translated text T. Python's meanings that the engine spells otherwise:
// "\Z" is the engine's "\z"; "$" without flag m is the end of the text or a
// final line feed; braces that are no counted repetition, and "[" or a
// leading "]" inside a class, are literal; ",n" counts become "0,n"; "\s" and
// "\S" are Python's white-space set (str.isspace), "\v" the vertical tab,
// "\uXXXX" and "\UXXXXXXXX" the code point;
// the comments of a verbose pattern are copied untouched.
// Fails only for a trailing backslash.
std::expected<std::string, PyError> translate_pattern(std::string_view text, std::int64_t flags);

}  // namespace nuvo
