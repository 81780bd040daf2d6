#pragma once
// The figure choice: after the planner's front, the inputs are probed and
// ranked, and the figure kinds are tried in a fixed order under the
// request's budget; the first four figures made are the request's figures.
#include <cstdint>
#include <vector>

#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// The samples of the first sweep chart for the runs left: 0.4 of them,
// at least min(runs, 9), at most 41.
std::uint64_t first_chart_samples(std::uint64_t runs);
// The samples of a later sweep chart: 0.6 of the runs left, at least
// min(runs, 9); the chart is drawn only with 5 or more, and gets at most 29.
std::uint64_t later_chart_samples(std::uint64_t runs);

// The figures of a request whose front is ready, at most four.
std::vector<Figure> choose_figures(PlanFront& front);

}  // namespace nuvo
