/*
 * Turns a question into either a Read, with the recognised capability, its inputs and
 * alternatives, or a NotRead, with a message and the closest capabilities. ask_question trims the
 * text, asks the model and passes the answer to read_ask_answer, which branches on whether the
 * answer names a capability. Missing or wrongly typed members of the answer become empty values
 * rather than errors. other_readings works on a finished Read and lists the readings besides a
 * given one.
 */
#include "search/ask.h"

#include <algorithm>

#include "ask/pipeline.h"
#include "lib.h"
#include "search/cache.h"
#include "text.h"

namespace qorven {
namespace {

using nuvo::Json;

constexpr std::size_t kMostAlternatives = 6;
constexpr std::size_t kScoreSearchLimit = 20;

std::string text_member(const Json& object, std::string_view key) {
  const Json* member = object.find(key);
  return member != nullptr && member->is_string() ? member->as_string() : std::string();
}

bool same_capability(const SearchHit& a, const SearchHit& b) { return a.model_id == b.model_id && a.key == b.key; }

// The answer's alternatives that name a capability, unscored.
std::vector<SearchHit> alternative_hits(const Json& answer) {
  std::vector<SearchHit> hits;
  const Json* alternatives = answer.find("alternatives");
  if (alternatives == nullptr || !alternatives->is_array()) return hits;
  for (const Json& element : alternatives->items()) {
    const Json* capability = element.find("capability");
    if (capability == nullptr || !capability->is_string()) continue;
    hits.push_back(make_search_hit(kTimeSeriesModelId, capability->as_string(), text_member(element, "name"), "", 0));
  }
  return hits;
}

// The inputs object of the request, else the answer's own.
const Json* read_inputs_object(const Json& answer) {
  const Json* request = answer.find("request");
  const Json* inputs = request != nullptr ? request->find("inputs") : nullptr;
  // An empty object in the request still wins; the answer's own inputs serve only when the request
  // holds no object there.
  if (inputs != nullptr && inputs->is_object()) return inputs;
  inputs = answer.find("inputs");
  return inputs != nullptr && inputs->is_object() ? inputs : nullptr;
}

std::optional<std::string> request_target(const Json& answer) {
  const Json* request = answer.find("request");
  const Json* target = request != nullptr ? request->find("target") : nullptr;
  // Unlike the inputs, the target has no second source in the answer.
  if (target == nullptr || !target->is_string()) return std::nullopt;
  return target->as_string();
}

std::vector<std::string> needs_texts(const Json& answer) {
  std::vector<std::string> needs;
  const Json* listed = answer.find("needs");
  if (listed == nullptr || !listed->is_array()) return needs;
  for (const Json& need : listed->items())
    if (need.is_string()) needs.push_back(need.as_string());
  return needs;
}

Read read_recognised(const Json& answer, std::string_view question, const std::string& key) {
  Read result;
  // The score comes from a separate search for the same question, in which the recognised key is
  // looked up.
  const float score = search_score_of(model_search(question, kScoreSearchLimit), key);
  result.hit = make_search_hit(kTimeSeriesModelId, key, text_member(answer, "name"), "", score);
  if (const Json* inputs = read_inputs_object(answer))
    for (const nuvo::JsonMember& member : inputs->members()) result.inputs.push_back(read_input(member.key, member.value));
  result.target = request_target(answer);
  for (SearchHit& alternative : alternative_hits(answer)) {
    // The cap counts kept entries, so skipped repeats do not use it up: of eight alternatives, one
    // equal to the hit and one a repeat, the other six are all kept.
    if (result.alternatives.size() == kMostAlternatives) break;
    const auto same = [&](const SearchHit& kept) { return same_capability(kept, alternative); };
    if (same(result.hit) || std::ranges::any_of(result.alternatives, same)) continue;
    result.alternatives.push_back(std::move(alternative));
  }
  result.outcome = text_member(answer, "outcome");
  const Json* solved = answer.find("answer");
  // An ambiguous outcome counts as unanswered even when the answer holds a value.
  result.answered = result.outcome != "AMBIGUOUS" && solved != nullptr && !solved->is_null();
  result.message = text_member(answer, "message");
  result.needs = needs_texts(answer);
  return result;
}

NotRead read_nothing(const Json& answer, std::string_view question) {
  NotRead result;
  result.closest = alternative_hits(answer);
  // The search runs only when the answer lists no usable alternative.
  if (result.closest.empty()) result.closest = search_with_cache(question, kMostAlternatives);
  // Needed because alternative_hits sets no limit. Repeats are not removed here, unlike in
  // read_recognised.
  if (result.closest.size() > kMostAlternatives) result.closest.resize(kMostAlternatives);
  // The reader's own sentence when it names the choice to make or what is
  // wrong with the question (too long to read); else the desktop's.
  const std::string outcome = text_member(answer, "outcome");
  // Any other outcome leaves this empty, which selects kNoModelReads below; so does an empty
  // message from the reader.
  std::string message = outcome == "AMBIGUOUS" || outcome == "INVALID_INPUT" ? text_member(answer, "message") : "";
  result.message = message.empty() ? std::string(kNoModelReads) : std::move(message);
  return result;
}

}  // namespace

AskResult read_ask_answer(const Json& answer, std::string_view question) {
  const Json* capability = answer.find("capability");
  // A capability that is present but not a string counts as none.
  if (capability != nullptr && capability->is_string()) return read_recognised(answer, question, capability->as_string());
  return read_nothing(answer, question);
}

AskResult ask_question(std::string_view question) {
  const std::string_view trimmed = nuvo::trim_white_space(question);
  if (trimmed.empty()) return NotRead{std::string(kTypeAQuestion), {}};
  // The trimmed text is passed on as well, so a later search sees the same question as the model.
  return read_ask_answer(nuvo::ask(time_series::model(), trimmed), trimmed);
}

std::vector<SearchHit> other_readings(const Read& result, std::string_view model_id, std::string_view key) {
  std::vector<SearchHit> readings;
  const auto add = [&](const SearchHit& hit) {
    // A hit is left out only when both model id and key match. With hit A and alternatives B and
    // C, passing B gives A, C and passing A gives B, C.
    if (hit.model_id != model_id || hit.key != key) readings.push_back(hit);
  };
  add(result.hit);
  std::ranges::for_each(result.alternatives, add);
  return readings;
}

}  // namespace qorven
