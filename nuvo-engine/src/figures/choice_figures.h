#pragma once
// Three figure kinds drawn with the bar and heat-map bodies: the answer for
// every choice of a choice or boolean input, a matrix output as a heat map,
// and how far each letter of a text input moved in a text output.
#include <cstdint>
#include <optional>

#include "engine/input_value.h"
#include "figures/budget.h"
#include "figures/heat_map.h"
#include "figures/inputs.h"
#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// Whether an input so described gets a choice figure when the budget admits
// `runs` more solves: a choice or boolean input of 2 to 12 choices, and a
// solve for every choice but the user's own.
bool choice_figure_wanted(const InputDescription& description, std::uint64_t runs);

// The first answer series for every choice of the input, the user's own
// choice taken from the first solve and marked; nothing when fewer than two
// choices give a value or the values are all the same.
std::optional<FigureSpec> choice_figure(EvalBudget& budget, const PlanContext& context, const NamedInput& input,
                                        const InputDescription& description);

// The output's matrix as a heat map with rows and columns numbered from 1.
FigureSpec matrix_figure(const PlanContext& context, const OutputEntry& output, const NumberMatrix& matrix);

// The matrix figure of the first output that is a matrix of more than one
// cell, passing over outputs whose names contain "edge" (edge lists).
std::optional<FigureSpec> matrix_output_figure(const PlanContext& context);

// The shift along the alphabet of each letter of the first text input
// against the first text output with as many letters.
std::optional<FigureSpec> letter_shift_figure(const PlanContext& context);

}  // namespace nuvo
