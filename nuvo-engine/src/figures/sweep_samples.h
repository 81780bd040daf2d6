#pragma once
// The values of a varied input that a figure solves: spread over the plan's
// range, or the probing's own list, always with the user's value among them.
#include <cstddef>
#include <vector>

#include "figures/inputs.h"

namespace nuvo {

// About count values (count >= 2) of the plan's input, ascending unless the
// probing chose them, always holding the user's value or one within a
// relative 1e-12 of it.
std::vector<double> sweep_samples(const SweepPlan& plan, std::size_t count);

}  // namespace nuvo
