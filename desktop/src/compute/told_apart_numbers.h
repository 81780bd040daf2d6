#pragma once
// The texts of the numbers an answer card and its explanation show. A number
// keeps its 6 significant digits when they read differently from the numbers
// around it (the other values of its list; for a single number the nearest
// numbers typed as inputs); where they do not, it takes the digits that tell
// it apart, as the figures' listed numbers do. A typed number is quoted with
// the digits it was typed with.
#include <span>
#include <string>

#include "json.h"

namespace qorven {

// The value with each number that 6 significant digits would not tell apart
// replaced by a text (a JSON string) that does: a list of numbers is told
// apart within itself, a single number from the nearest `neighbours` on
// either side. Integers keep their digits; everything else is unchanged.
nuvo::Json told_apart(const nuvo::Json& value, std::span<const double> neighbours);

// A typed number as its text: the fewest significant digits, 6 at least,
// that read back as it.
std::string typed_number_text(double typed);

}  // namespace qorven
