#pragma once
// The texts of the numbers an answer card and its explanation show. A number
// keeps its 6 significant digits when they read differently from the numbers
// around it (the other values of its list; for a single number the numbers
// typed beside it); where they do not, it takes the digits that tell it
// apart, as the figures' listed numbers do.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "json.h"

namespace qorven {

// The values of an answer's outputs as shown, each number that 6 significant
// digits would not tell apart replaced by a text (a JSON string) that does;
// nothing for an output shown as it is. A
// list of numbers is told apart within itself. A single number equal to an
// entry of a list reads as that entry; any other is told apart from the
// nearest `typed` inputs on either side (other outputs are other quantities).
// Integers keep their digits; everything else is unchanged.
std::vector<std::optional<nuvo::Json>> told_apart_outputs(std::span<const nuvo::Json* const> outputs,
                                                          std::span<const double> typed);

}  // namespace qorven
