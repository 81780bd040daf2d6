#pragma once
// Which output of a procedure a question asks for, from the question's words.
#include <optional>
#include <span>
#include <string>

#include "ask/tokens.h"
#include "pack/model.h"

namespace nuvo {

// The symbol of the output the question asks for, or nothing when its words
// do not single one out.
std::optional<std::string> find_asked_output(const Procedure& procedure, std::span<const QuestionToken> tokens);

}  // namespace nuvo
