#pragma once
// Solving a formula capability's relation for one quantity: its closed forms
// are evaluated, refined by Newton steps on the residual terms, checked
// against the whole relation and the quantity's sign rule, and the outcome is
// one value with an error estimate or the reason why there is none.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "expr/formula_eval.h"
#include "pack/model.h"

namespace nuvo {

struct TargetValue {
  double value = 0.0;
  double error = 0.0;  // non-negative, possibly +inf
};

// A known value breaks its quantity's sign rule.
struct SignViolated {
  double value;
  std::string symbol;
};
// Every root found breaks the target's sign rule.
struct RootsExcluded {
  std::string symbol;
  std::vector<double> roots;
};
struct NoRealValue {
  std::string symbol;
};
struct SeveralRoots {
  std::string symbol;
  std::vector<double> roots;
};
// The value lies outside the double range; `log10` of its size.
struct BeyondRange {
  double log10;
  std::string symbol;
};
// Rounding destroyed every digit.
struct Unreliable {
  std::string symbol;
};
// The value would overflow with the sign its rule forbids.
struct SignImpossible {
  int sign;
  double log10;
  std::string symbol;
};

using SolveFailure =
    std::variant<SignViolated, RootsExcluded, NoRealValue, SeveralRoots, BeyondRange, Unreliable, SignImpossible>;
using TargetSolution = std::expected<TargetValue, SolveFailure>;

// A residual with the bound of its rounding error.
struct BoundedResidual {
  double value = 0.0;
  double bound = 0.0;
};

// Whether a relative residual shows the relation holding within rounding.
bool residual_accepts(BoundedResidual residual);

// The target's value from the known SI values (which lack the target).
TargetSolution solve_for_target(const Relation& relation, std::string_view target, const FormulaValues& values);

// The relative residual of the relation over values that include the target;
// nothing when a term cannot be evaluated or is not finite.
std::optional<BoundedResidual> relation_residual(const Relation& relation, const FormulaValues& values);

// The sum of the residual terms with the target set to t; nothing when a term
// fails or is not a finite real.
std::optional<BoundedResidual> target_residual(const Relation& relation, const FormulaValues& values,
                                               std::string_view target, double t);

}  // namespace nuvo
