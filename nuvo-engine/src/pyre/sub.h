#pragma once
// Substitution: every match of the standard iteration replaced by a template
// expansion or by the text of a function's result.
#include <cstddef>
#include <expected>
#include <string_view>

#include "py/value.h"
#include "pyre/match.h"

namespace nuvo {

// `repl` is a str template ("\1", "\g<name>", "\n" ...) or a function that
// receives a re.Match and whose result is taken as py_str. The replacement is
// examined only at the first match, so a bad one passes when nothing matches.
PyResult re_sub(const CompiledPattern& pattern, const PyValue& repl, const PyValue& subject);

// The text of group n for a template: '' when it did not take part;
// `Other` "re.error: invalid group reference {n}" past the group count.
std::expected<std::string_view, PyError> group_text(std::size_t group_count, const CaptureSet& captures,
                                                    std::size_t n, std::string_view subject);

}  // namespace nuvo
