#pragma once
// What every figure that varies one input shares: the default range around
// the user's value, the varied value's name and axis title, the labels of
// answer outputs, and the order in which sample positions are solved.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "figures/budget.h"
#include "figures/inputs.h"

namespace nuvo {

// (lo, hi) around the plan's value by its step, log, symmetric or integer
// flags, clamped to the input's bounds; lo < hi always.
std::pair<double, double> sweep_range(const SweepPlan& plan);

// The varied value in sentences: x, w[2], m[1,3] or "the number in s".
std::string swept_value_name(const SweepPlan& plan);

// The plan's label capitalised, cut to 52 characters, with " (unit)".
std::string sweep_axis_label(const SweepPlan& plan);

// The output's meaning, or its name when it has none or is not found.
std::string output_label(std::span<const OutputEntry> outputs, std::string_view name);

// The short text of the named output; nothing without a name or output.
std::optional<std::string> output_short_text(std::span<const OutputEntry> outputs,
                                             const std::optional<std::string>& name);

// 0, n - 1, then ever finer midpoints: each index of 0..n-1 once, so that
// the first ones solved spread over the whole range.
std::vector<std::size_t> sampling_order(std::size_t n);

}  // namespace nuvo
