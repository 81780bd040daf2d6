#pragma once
// One reading of a question by one capability: what it bound, what it still
// needs, what it doubts, the output it asks for and its scores.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/input_value.h"

namespace nuvo {

struct Candidate {
  std::string key;
  std::vector<NamedInput> inputs;  // in the capability's declaration order
  std::vector<std::string> needs;  // required inputs without a value, in declaration order
  std::vector<std::string> doubt;  // notes, in the order they were found
  std::optional<std::string> target;
  std::size_t unread = 0;  // stated values that no input took
  float score = 0.0f;      // set by the pipeline: search score plus reading score
  float reading_score = 0.0f;

  // Nothing needed, nothing doubted, nothing left unread.
  bool complete() const { return needs.empty() && doubt.empty() && unread == 0; }
};

}  // namespace nuvo
