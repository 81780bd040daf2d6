#pragma once
// Numbers a question writes in a way the reader does not read: with digits
// other than 0 to 9 (full-width, Arabic-Indic, superscript, fraction
// characters), or raised to a power with "^". Each is one stated value that
// no input can take; reading only its ASCII digits, or only the base of the
// power, would give a value the question does not state.
#include <cstddef>
#include <span>
#include <vector>

#include "ask/tokens.h"

namespace nuvo {

// The tokens [first, end) of one number the reader does not read.
struct TokenRange {
  std::size_t first;
  std::size_t end;
};

// The unreadable numbers of the tokens, in question order, none overlapping.
// A number counts from its first digit to its last: the numbers, digits and
// decimal points written together, and for a power the "^", its sign and
// the exponent.
std::vector<TokenRange> unreadable_numbers(std::span<const QuestionToken> tokens);

// Sets the flag of every token of an unreadable number (one flag per token)
// and gives how many unreadable numbers there are.
std::size_t mark_unreadable_numbers(std::span<const QuestionToken> tokens, std::vector<bool>& marks);

}  // namespace nuvo
