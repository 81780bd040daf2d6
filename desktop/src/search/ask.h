#pragma once
// The desktop's side of the question reader: a question in words becomes
// either the reading of one capability, ready to prefill its page, or the
// sentence and closest capabilities shown when nothing reads it.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json.h"
#include "search/hits.h"
#include "search/read_input.h"

namespace qorven {

// No capability was recognised.
struct NotRead {
  std::string message;
  std::vector<SearchHit> closest;  // at most 6
};

// A capability was recognised.
struct Read {
  SearchHit hit;  // scored by the capability search of the question
  std::vector<ReadInput> inputs;
  std::vector<SearchHit> alternatives;  // at most 6, none equal to the hit
  std::string outcome;
  std::string message;
  std::vector<std::string> needs;
  std::optional<std::string> target;
  bool answered = false;  // the question reader solved the question already
};

using AskResult = std::variant<NotRead, Read>;

inline constexpr std::string_view kTypeAQuestion = "Type a question, e.g. one of the worked examples.";
inline constexpr std::string_view kNoModelReads =
    "No model reads this question. Try other words, use a worked example's wording, or search on the left.";

// Reads a question with the question reader of the program's model, on the
// calling thread. A blank question gives NotRead with kTypeAQuestion.
AskResult ask_question(std::string_view question);

// The result of the question reader's answer object for a question (trimmed,
// not blank). Runs the capability search for the score of a recognised
// capability, or the cached search for the closest ones when the answer
// names no alternatives.
AskResult read_ask_answer(const nuvo::Json& answer, std::string_view question);

// The hit and then the alternatives, leaving out every entry of the given
// model id and key (the capability already open).
std::vector<SearchHit> other_readings(const Read& result, std::string_view model_id, std::string_view key);

}  // namespace qorven
