#pragma once
// The desktop's side of the question reader and of the capability search: a
// typed question becomes the capability it was read as (with the values read
// from it) or a not-read outcome with the closest capabilities; a search query
// becomes scored hits, the last query kept in a one-entry cache.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json.h"

namespace qorven {

struct SearchHit {
  std::string key;
  std::string name;
  std::string topic;
  std::string model_display;
  std::string model_id;
  float score = 0.0f;
};

// One value a question states, as text ready for a form row.
struct StatedInput {
  std::string name;
  std::string text;
  std::string unit;  // empty when the value states none
};

struct AskResult {
  SearchHit hit;
  std::vector<StatedInput> inputs;
  std::vector<SearchHit> alternatives;
  std::string outcome;
  std::string message;
  std::vector<std::string> needs;
  std::optional<std::string> target;
  bool answered = false;
};

struct NotRead {
  std::string message;
  std::vector<SearchHit> closest;
};

inline constexpr std::string_view kNoModelReads =
    "No model reads this question. Try other words, use a worked example's wording, or search on the left.";
inline constexpr std::string_view kTypeAQuestion = "Type a question, e.g. one of the worked examples.";

// The hit of a capability of a model, named and placed by the catalogue.
SearchHit make_search_hit(std::string_view model_id, std::string_view key, std::string_view name,
                          std::string_view topic, float score);

// The best hits for a query, at most `limit`; a blank query gives none.
std::vector<SearchHit> search_with_cache(std::string_view query, std::size_t limit);

// Reads a question with the program's model.
std::variant<AskResult, NotRead> ask_question(std::string_view question);
// The same from the question reader's answer and the search text of the
// question (the hits that give the read capability its score).
std::variant<AskResult, NotRead> read_ask_answer(const nuvo::Json& answer, std::string_view search_text,
                                                 std::string_view question);

// The result's hit, then its alternatives, without the given capability.
std::vector<SearchHit> other_readings(const AskResult& result, std::string_view model_id, std::string_view key);

// A stated value as form text and unit: a text "12.5 kg" splits into 12.5
// and kg, a list joins its elements with ", ".
StatedInput stated_input(std::string name, const nuvo::Json& value);

}  // namespace qorven
