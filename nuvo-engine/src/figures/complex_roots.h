#pragma once
// Roots in the complex plane: every complex-valued output of the answer
// marked as a point, and, when an input is given to vary, the path each one
// takes as that input runs through its range. A dashed unit circle joins
// them when an output speaks of a radius.
#include <optional>

#include "figures/budget.h"
#include "figures/inputs.h"
#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// The figure of the answer's complex outputs, traced over the plan's input
// when there is a plan (null for none); nothing when no output is
// complex-valued or the points lie too far apart to place. Every re-solve is
// charged to the budget.
std::optional<FigureSpec> complex_roots_figure(EvalBudget& budget, const PlanContext& context,
                                               const SweepPlan* plan);

}  // namespace nuvo
