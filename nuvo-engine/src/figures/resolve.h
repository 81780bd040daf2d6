#pragma once
// What every re-solving figure shares: how many more solves the budget
// admits, the request's inputs with one value changed, and one answer
// series read out of a solve's outputs or out of one more solve.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_value.h"
#include "figures/budget.h"
#include "figures/inputs.h"
#include "figures/plan.h"

namespace nuvo {

// The solves the budget still admits: by the run cap, by the steps left at
// the mean cost of a solve, and by the time left at the mean time of a solve.
std::uint64_t run_allowance(const EvalBudget& budget);

// The inputs with the plan's value set to x, written as the user would
// write it (a number with its unit, a whole number, a list, a matrix, or
// the text around a number).
std::vector<NamedInput> inputs_with_number(std::span<const NamedInput> inputs, const SweepPlan& plan, double x);

// The inputs with the named input set to a text.
std::vector<NamedInput> inputs_with_text(std::span<const NamedInput> inputs, std::string_view name,
                                         std::string text);

// The finite number of one answer series in a solve's outputs.
std::optional<double> series_value(std::span<const OutputEntry> outputs, const SeriesSelector& series);

// The series' finite value in the answer to these inputs; nothing when the
// budget refuses the solve, it fails, or the series has no finite value.
std::optional<double> solved_series_value(EvalBudget& budget, std::span<const NamedInput> inputs,
                                          const SeriesSelector& series);

// Whether the values differ by more than a rounding error (1e-12) of the
// largest in size; fewer than two values never do.
bool values_vary(std::span<const double> values);

}  // namespace nuvo
