#pragma once
// Magnitude and sign of a formula's value worked out from its structure, for
// values that overflow or underflow a double or that rounding may have
// destroyed. Evaluation failures make an answer false or undetermined.
#include <optional>

#include "expr/formula_eval.h"
#include "expr/formula_node.h"

namespace nuvo {

// The value is finite and known to within half its modulus (or exactly 0).
bool value_is_certain(const FormulaNode& node, const FormulaValues& values);

// log10 of the modulus of the evaluated value; none for zero or non-finite.
std::optional<double> log10_abs(const FormulaNode& node, const FormulaValues& values);

// The decimal exponent of the value is known to within half a decade.
bool magnitude_certain(const FormulaNode& node, const FormulaValues& values);

// log10 of the modulus, estimated from the structure so that it survives
// overflow and underflow; none when it cannot be told.
std::optional<double> log10_estimate(const FormulaNode& node, const FormulaValues& values);

// The sign (+1 or -1) of the real value; none when it cannot be told.
std::optional<int> sign_estimate(const FormulaNode& node, const FormulaValues& values);

// A log1p call anywhere in the tree.
bool contains_log1p(const FormulaNode& node);

}  // namespace nuvo
