#pragma once
// Placing the single numbers a question states on the capability's open
// scalar inputs, by the words around each number, its unit, its percent sign
// and its wholeness.
#include "ask/read_capability.h"

namespace nuvo {

// Scores every unconsumed number (not an exponent after "^") against every
// open scalar input, assigns them with the ratio 1.5, lets one leftover
// number fill the one leftover required input whose meaning is generic,
// notes placements whose words describe an output, binds the placed values
// and counts the other numbers as unread.
void place_numbers(ReadingState& state);

}  // namespace nuvo
