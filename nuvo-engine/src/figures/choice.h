#pragma once
// The figure choice: after the planner's front, the inputs are probed and
// ranked, and the figure kinds are tried in a fixed order under the
// request's budget; the first four figures made are the request's figures.
#include <vector>

#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// The figures of a request whose front is ready, at most four.
std::vector<Figure> choose_figures(PlanFront& front);

}  // namespace nuvo
