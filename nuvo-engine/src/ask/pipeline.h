#pragma once
// The question reader's entry: a question typed in words becomes one answer
// object naming the capability it was read as, the values read, the output
// asked for, the alternative readings, what is missing, an outcome with a
// sentence and, for a complete reading, the solved answer.
#include <span>
#include <string_view>
#include <vector>

#include "ask/search.h"
#include "ask/tokens.h"
#include "json.h"
#include "pack/model.h"

namespace nuvo {

// Reads and, when the reading is complete, solves a question. Never fails:
// every problem is an outcome code and a sentence in the answer. With
// NUVO_ASK_DEBUG=1 the best readings are traced to standard error.
Json ask(const Model& model, std::string_view question);

// The question's new words, normalised and without stop words, each a group
// of one exact match (at most 60).
std::vector<std::vector<WordMatch>> query_words(std::span<const QuestionToken> core);

}  // namespace nuvo
