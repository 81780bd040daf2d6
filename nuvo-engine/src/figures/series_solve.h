#pragma once
// One re-solve of a figure read at one answer series.
#include <optional>
#include <span>

#include "engine/input_value.h"
#include "figures/budget.h"

namespace nuvo {

// The series' finite value in the answer to these inputs; nothing when the
// budget refuses the solve, it fails, or the series has no finite value.
std::optional<double> solved_series_value(EvalBudget& budget, std::span<const NamedInput> inputs,
                                          const SeriesSelector& selector);

}  // namespace nuvo
