#pragma once
// Formula text as people type it (2x^2 + 3x - 1, sin^2(x), 3·x²) to a
// canonical expression, or a message for the user.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "sym/expr.h"
#include "symparse/syntax.h"

namespace nuvo {

std::expected<Expr, std::string> parse_expression(std::string_view text);
// `text` is the caller's text, quoted in messages.
std::expected<Expr, std::string> build_expression(const SyntaxNode& node, std::string_view text);
// Every match of a fixed pattern replaced by a template; the text unchanged
// when the substitution fails.
std::string regex_replace_all(std::string_view pattern, std::string_view replacement, const std::string& text);
// |e| when e has no free symbols and evaluates; nothing otherwise.
std::optional<double> exponent_magnitude(const Expr& e);

}  // namespace nuvo
