#pragma once
// The last step of reading a question against one capability: the output
// the question asks for, the checks that the question's wording fits this
// capability (its result, foreign words, sibling capabilities, the asked
// words), and the reading's own score.
#include "ask/read_capability.h"

namespace nuvo {

// Sets the candidate's target and reading score and adds the wording notes.
void judge_wording(ReadingState& state);

}  // namespace nuvo
