#pragma once
// Filling the capability's choice inputs from the words a question writes,
// and closing the binding: the bound values in declaration order, the
// required inputs still open, and a note for an optional input whose
// distinctive word the question uses without a value for it.
#include "ask/read_capability.h"

namespace nuvo {

// An open choice input takes the one choice whose words the question writes
// as a run; several such choices give a note and bind nothing.
void read_choices(ReadingState& state);

// Moves the bound values into the candidate's inputs in declaration order
// and lists the required inputs without one in its needs.
void close_open_inputs(ReadingState& state);

}  // namespace nuvo
