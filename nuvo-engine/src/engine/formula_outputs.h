#pragma once
// The outputs of a procedure without native code: each computed from its
// formula over the SI inputs, and the residual of the procedure's equations
// over inputs and outputs, for the outcome decision.
#include <expected>
#include <vector>

#include "engine/answer.h"
#include "pack/model.h"

namespace nuvo {

struct FormulaOutputs {
  std::vector<ValueRow> rows;  // in declared order
  double residual = 0.0;       // largest relative equation residual; 0 without equations
};

// The failure is the answer that ends the request: a rejection for an output
// without a real value or one that underflows, the defect answer for a
// missing, failing or non-finite formula.
std::expected<FormulaOutputs, SolveResult> formula_outputs(const Model& model, const Procedure& procedure,
                                                           const NumberTable& numbers,
                                                           const std::vector<SiPair>& si);

}  // namespace nuvo
