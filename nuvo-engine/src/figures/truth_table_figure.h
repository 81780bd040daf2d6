#pragma once
// The truth table of an answer over a few truth values that the user typed
// into a text input. An assignment list ("a = 1, b = 0") gets the answer for
// every combination of its values written into the list; boolean formulas
// (up to three inputs) get, over all their variables, each formula's value
// as the answer reveals it and the answer with every variable replaced by a
// truth value. Up to four variables make a table, five or six a Karnaugh map.
#include <optional>

#include "figures/budget.h"
#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// Nothing when no text input holds boolean data, no output can be tabulated,
// the runs left cannot cover the rows, or fewer than two values arrive.
std::optional<FigureSpec> truth_table_figure(EvalBudget& budget, const PlanContext& context);

}  // namespace nuvo
