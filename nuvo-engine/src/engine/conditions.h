#pragma once
// The conditions a procedure declares on its inputs: formulas compared with
// zero, checked in declared order before anything is computed.
#include <optional>
#include <vector>

#include "engine/answer.h"
#include "pack/model.h"

namespace nuvo {

// Whether the condition's formula, over the given SI numbers, satisfies its
// operator. A formula that cannot be evaluated or has no real value, and an
// operator other than >, <, >=, <= and !=, never hold.
bool condition_holds(const Condition& condition, const NumberTable& numbers);

// The rejection for the first condition that does not hold, or nothing.
std::optional<SolveResult> check_conditions(const Procedure& procedure, const NumberTable& numbers,
                                            const std::vector<SiPair>& si);

}  // namespace nuvo
