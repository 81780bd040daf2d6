#pragma once
// Evaluation of formula trees for given values of their symbols, in complex
// double arithmetic on principal values. The bounded evaluator also carries an
// absolute bound on the rounding error, so that callers can tell how many
// digits of a result are certain.
#include <expected>
#include <string>
#include <unordered_map>

#include "expr/formula_node.h"

namespace nuvo {

// Symbol name to SI value.
using FormulaValues = std::unordered_map<std::string, double>;

struct ComplexValue {
  double re = 0.0;
  double im = 0.0;
  bool operator==(const ComplexValue&) const = default;
};

// A value with a bound on the modulus of its rounding error (possibly +inf).
struct BoundedValue {
  double re = 0.0;
  double im = 0.0;
  double bound = 0.0;
};

// The value of the tree, or the first failure met: "no value for <symbol>",
// "complex atan", "LambertW of a complex number" or a Lambert W text.
std::expected<ComplexValue, std::string> eval_formula_complex(const FormulaNode& node, const FormulaValues& values);

// The same value with its rounding bound; fails like eval_formula_complex.
std::expected<BoundedValue, std::string> eval_formula_bounded(const FormulaNode& node, const FormulaValues& values);

// Modulus without overflow of the squares.
double modulus(ComplexValue z);

// An imaginary part of at most 1e-12 of max(|re|, 1): the value counts as
// real. False when either part is NaN.
bool is_nearly_real(ComplexValue z);

}  // namespace nuvo
