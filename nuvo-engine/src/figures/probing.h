#pragma once
// Which inputs the answer reacts to: each candidate input is re-solved at a
// few probe values near the user's value, and kept when something in the
// answer changed. A kept plan learns which probe pattern showed the change
// (it shapes the sweep's range), which series and text output to follow,
// and how strongly the answer reacted; the strongest come first.
#include <vector>

#include "figures/budget.h"
#include "figures/inputs.h"
#include "figures/plan.h"

namespace nuvo {

// The sweep plans the answer reacts to, most sensitive first; each re-solve
// is charged to the budget. With few runs left only the first plan stays,
// unprobed.
std::vector<SweepPlan> rank_sweeps(const PlanContext& context, std::vector<SweepPlan> plans, EvalBudget& budget);

}  // namespace nuvo
