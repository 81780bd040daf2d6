#pragma once
// The sweep chart: the answer as one input varies and every other input
// keeps the user's value. It re-solves at a spread of values, follows the
// plan's answer series as curves and its text output as shaded bands,
// refines once where the answer exists only in part of the range, and marks
// the user's own point.
#include <cstddef>
#include <optional>

#include "figures/budget.h"
#include "figures/inputs.h"
#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// The chart of the plan's input with about n samples; nothing when it would
// show nothing (no series or text to follow, too few answers, a flat answer
// without categories).
std::optional<FigureSpec> sweep_chart(EvalBudget& budget, const PlanContext& context, const SweepPlan& plan,
                                      std::size_t n);

}  // namespace nuvo
