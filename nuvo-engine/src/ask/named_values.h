#pragma once
// The values a question names ("phi = 0.7", "x: [1, 2, 3]") and the lists it
// writes (bracket groups, runs of numbers joined by commas and "and"), with
// the placement of the lists on the capability's list inputs.
#include "ask/read_capability.h"

namespace nuvo {

// Binds every input whose symbol the question writes before "=" or ":" and
// a value; a value named by another capability's symbol counts as unread.
void read_named_values(ReadingState& state);

// Reads the bracket groups and runs of at least 3 numbers into lists and
// places them on the open list inputs: by the words before them when there
// are several of both, else in order.
void read_lists(ReadingState& state);

}  // namespace nuvo
