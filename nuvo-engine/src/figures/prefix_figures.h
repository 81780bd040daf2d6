#pragma once
// How the answer builds up letter by letter: with one word or phrase among
// the text inputs, the answer for its growing prefixes as a line chart; with
// two, the answer for every pair of their prefixes as a heat map.
#include <optional>

#include "figures/budget.h"
#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// Nothing unless the first answer series is a whole output, a text input
// qualifies and enough prefixes give values (three varying values for one
// text, four cells for two).
std::optional<FigureSpec> prefix_figure(EvalBudget& budget, const PlanContext& context);

}  // namespace nuvo
