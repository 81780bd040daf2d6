#pragma once
// The grid sweep: a map of the answer's category (a yes/no value or a short
// text) over a grid of values of two inputs around the user's own, each
// cell coloured by the category its solve gives and the user's inputs
// ringed.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "figures/budget.h"
#include "figures/inputs.h"
#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// The values themselves when there are at most n (n >= 2); else n of them
// at evenly spread positions, the first and the last among them.
std::vector<double> pick_evenly(std::span<const double> values, std::size_t n);

// The map of plan_x's text output over plan_x (across) and plan_y (up);
// nothing when the budget admits fewer than 25 solves, the answer takes
// fewer than 2 or more than 4 categories, or fewer than 8 cells answer.
std::optional<FigureSpec> grid_sweep_figure(EvalBudget& budget, const PlanContext& context, const SweepPlan& plan_x,
                                            const SweepPlan& plan_y);

}  // namespace nuvo
