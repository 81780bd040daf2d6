#pragma once
// Exact fractions of decimal literals: the rational a reader of the literal
// means, rather than the binary value of the double it reads as.
#include <optional>

#include "py/value.h"

namespace nuvo {

// The exact rational of the shortest decimal text that reads back as x
// (0.1 gives 1/10); nothing for an infinity or NaN.
std::optional<Rational> fraction_from_text(double x);

}  // namespace nuvo
