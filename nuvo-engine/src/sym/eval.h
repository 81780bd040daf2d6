#pragma once
// Numeric evaluation of an expression to a double.
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "sym/expr.h"

namespace nuvo {

// The double value of a free symbol, or nothing.
using SymbolLookup = std::function<std::optional<double>(const std::string&)>;
// The lookup every caller here uses: no symbol has a value.
std::optional<double> no_symbol_values(const std::string& name);

enum class EvalFailure { DivisionByZero, Undefined, Complex };

// Infinities and NaN pass through as the double operations give them.
std::expected<double, EvalFailure> eval_at_point(const Expr& e, const SymbolLookup& lookup);
// A finite double, or nothing: every value along the way must be finite.
std::optional<double> evalf_expr(const Expr& e, const SymbolLookup& lookup);

}  // namespace nuvo
