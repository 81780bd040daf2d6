#pragma once
// Bar figures of the answer's plain numbers, for when nothing richer
// applies: an output holding named numbers, one bar per name; and the
// scalar outputs that share one unit, side by side.
#include <cstddef>
#include <optional>

#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// The first output holding an object of at most 30 entries with at least
// `least` named numbers (a complex number is no such object), one bar per
// number.
std::optional<FigureSpec> named_values_figure(const PlanContext& context, std::size_t least);

// The largest group of numeric outputs of one unit, the first 12 side by
// side; nothing when it has fewer than `least` members.
std::optional<FigureSpec> side_by_side_figure(const PlanContext& context, std::size_t least);

}  // namespace nuvo
