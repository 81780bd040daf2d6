/*
 * Turns typed text into data the pages can show, along two paths. A search query goes through
 * search_with_cache, which parses the library's JSON hits, names them from the catalogue, sorts
 * them and remembers the last result. A question goes through ask_question to read_ask_answer,
 * which yields either an AskResult with inputs ready for a form or a NotRead with close
 * capabilities; when the answer offers no alternatives, that path falls back on the search.
 * Missing or mistyped JSON members count as absent rather than as errors. The one state kept
 * between calls is the cache, guarded by its mutex.
 */
#include "app/views/question_bridge.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

#include "app/names.h"
#include "ask/pipeline.h"
#include "ask/search.h"
#include "data.h"
#include "lib.h"
#include "text.h"

namespace qorven {
namespace {

using nuvo::Json;

// Caps the alternatives of a question that was read and the closest capabilities of one that was
// not, and is the limit of the fallback search.
constexpr std::size_t kMostAlternatives = 6;
// Hits searched only to find the score of the capability read; one that is not among these 20
// keeps the score 0.
constexpr std::size_t kScoreHits = 20;

// A missing member, one of another type and a value that is no object all give "", so a caller
// cannot tell them from a member that is really empty.
std::string string_member(const Json& object, std::string_view key) {
  const Json* member = object.is_object() ? object.find(key) : nullptr;
  return member != nullptr && member->is_string() ? member->as_string() : std::string();
}

// The pointer refers into `object`, which must outlive its use.
const Json* object_member(const Json& object, std::string_view key) {
  const Json* member = object.is_object() ? object.find(key) : nullptr;
  return member != nullptr && member->is_object() ? member : nullptr;
}

// The search hits of a JSON text; text that is no array gives none.
Json parse_hits(std::string_view text) {
  auto parsed = nuvo::parse_json(text);
  return parsed && parsed->is_array() ? std::move(*parsed) : Json::array();
}

float score_of(const Json& hit) {
  // The hit must be an object; both callers have found its key before they come here.
  const Json* score = hit.find("score");
  if (score == nullptr || !score->is_number()) return 0.0f;
  const std::optional<double> value = score->number_as_double();
  // NaN must not reach the sort in search_with_cache: it compares false with everything and would
  // leave the hits without a consistent order.
  return value && std::isfinite(*value) ? static_cast<float>(*value) : 0.0f;
}

// The alternatives of an answer as hits with score 0, in order.
std::vector<SearchHit> alternative_hits(const Json& answer) {
  std::vector<SearchHit> hits;
  const Json* list = answer.is_object() ? answer.find("alternatives") : nullptr;
  if (list == nullptr || !list->is_array()) return hits;
  for (const Json& entry : list->items()) {
    const Json* key = entry.is_object() ? entry.find("capability") : nullptr;
    if (key == nullptr || !key->is_string()) continue;
    hits.push_back(make_search_hit(kModelId, key->as_string(), string_member(entry, "name"), "", 0.0f));
  }
  return hits;
}

bool same_capability(const SearchHit& a, const SearchHit& b) { return a.model_id == b.model_id && a.key == b.key; }

// The prefix of a number: sign, digits and points, then an exponent when
// one with digits follows.
std::size_t number_prefix(std::string_view text, bool& has_digit) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t body = at;
  while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == '.')) ++at;
  has_digit = std::any_of(text.begin() + static_cast<std::ptrdiff_t>(body),
                          text.begin() + static_cast<std::ptrdiff_t>(at), [](char c) { return c >= '0' && c <= '9'; });
  // The exponent is taken only when complete: "2.5e-3 m" gives the prefix "2.5e-3", while "5e"
  // stops after the 5.
  if (at > body && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t digits = exponent;
    while (exponent < text.size() && text[exponent] >= '0' && text[exponent] <= '9') ++exponent;
    if (exponent > digits) at = exponent;
  }
  return at;
}

bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

StatedInput split_number_and_unit(std::string name, std::string_view value) {
  const std::string_view text = nuvo::trim_white_space(value);
  bool has_digit = false;
  const std::size_t prefix = number_prefix(text, has_digit);
  // The unit must be set off by a blank. "12.5 kg" has the prefix length 4 with a blank behind it
  // and splits; "12.5kg" has a k there and stays whole as text with no unit. The digit test keeps
  // a lone sign or point from passing as a number.
  if (has_digit && prefix < text.size() && is_ascii_blank(text[prefix])) {
    const std::string_view unit = nuvo::trim_white_space(text.substr(prefix));
    if (!unit.empty()) return {std::move(name), std::string(text.substr(0, prefix)), std::string(unit)};
  }
  return {std::move(name), std::string(text), ""};
}

bool is_scalar(const Json& value) { return !value.is_array() && !value.is_object(); }

}  // namespace

SearchHit make_search_hit(std::string_view model_id, std::string_view key, std::string_view name,
                          std::string_view topic, float score) {
  // Starts from the caller's values, so a capability the catalogue does not list still gives a
  // usable hit: the key stands in for an empty name, and the model's id for its display name.
  SearchHit hit{std::string(key), name.empty() ? std::string(key) : std::string(name), std::string(topic),
                std::string(model_id), std::string(model_id), score};
  for (const IndexModel& row : catalogue()) {
    if (row.id != model_id) continue;
    hit.model_display = row.display;
    for (const IndexTopic& listed : row.topics)
      for (const TopicCap& cap : listed.caps)
        if (cap.key == key) {
          // The catalogue's title and topic win over the ones passed in.
          hit.name = cap.title;
          hit.topic = listed.name;
          return hit;
        }
    // The model is listed but the key is not: only the display name comes from the catalogue.
    return hit;
  }
  return hit;
}

std::vector<SearchHit> search_with_cache(std::string_view query, std::size_t limit) {
  struct Cache {
    std::mutex mutex;
    std::optional<std::pair<std::string, std::size_t>> key;
    std::vector<SearchHit> hits;
  };
  static Cache cache;
  // Leading white space is dropped; trailing white space stays part of the
  // query searched and cached.
  const std::string_view trimmed = nuvo::trim_white_space(query);
  if (trimmed.empty()) return {};
  // `trimmed` is a view into `query`, so the pointer difference counts the leading blanks: for "
  // rate " it is 2 and "rate " is searched.
  const std::string_view searched = query.substr(static_cast<std::size_t>(trimmed.data() - query.data()));
  {
    // The lock covers the lookup and later the store, not the search between them. Two threads may
    // therefore search at once, and the last to finish fills the entry.
    std::lock_guard lock(cache.mutex);
    // The limit belongs to the key, because the search panel and the fallback for questions share
    // this entry with different limits.
    if (cache.key && cache.key->first == searched && cache.key->second == limit) return cache.hits;
  }
  const Json listed = parse_hits(nuvo::search_capabilities(time_series::model(), searched, limit));
  std::vector<SearchHit> hits;
  for (const Json& entry : listed.items()) {
    const Json* key = entry.is_object() ? entry.find("key") : nullptr;
    if (key == nullptr || !key->is_string()) continue;
    hits.push_back(make_search_hit(kModelId, key->as_string(), string_member(entry, "name"),
                                   string_member(entry, "topic"), score_of(entry)));
  }
  // Best score first; ties go by model and key, so equal scores keep the same order from one
  // search to the next.
  std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.model_id != b.model_id) return a.model_id < b.model_id;
    return a.key < b.key;
  });
  // Cut after sorting, so that the lowest scores are the ones dropped.
  if (hits.size() > limit) hits.resize(limit);
  std::lock_guard lock(cache.mutex);
  cache.key.emplace(std::string(searched), limit);
  cache.hits = hits;
  return hits;
}

StatedInput stated_input(std::string name, const Json& value) {
  switch (value.kind()) {
    case nuvo::JsonKind::Null:
      return {std::move(name), "", ""};
    case nuvo::JsonKind::Bool:
      return {std::move(name), value.as_bool() ? "true" : "false", ""};
    case nuvo::JsonKind::Number:
      return {std::move(name), value.number_text(), ""};
    case nuvo::JsonKind::String:
      return split_number_and_unit(std::move(name), value.as_string());
    case nuvo::JsonKind::Array:
      // An empty list passes this test too and gives an empty text.
      if (std::all_of(value.items().begin(), value.items().end(), is_scalar)) {
        std::string text;
        for (const Json& item : value.items()) {
          if (!text.empty()) text += ", ";
          // Strings go in without their JSON quotes.
          text += item.is_string() ? item.as_string() : nuvo::json_text(item);
        }
        return {std::move(name), std::move(text), ""};
      }
      // A list holding a list or an object is not joined; it leaves the switch and is written as
      // JSON, like an object.
      break;
    case nuvo::JsonKind::Object:
      break;
  }
  return {std::move(name), nuvo::json_text(value), ""};
}

// Without a capability string the question counts as not read; otherwise the hit, inputs, target
// and alternatives are gathered from the answer.
std::variant<AskResult, NotRead> read_ask_answer(const Json& answer, std::string_view search_text,
                                                 std::string_view question) {
  const Json* capability = answer.is_object() ? answer.find("capability") : nullptr;
  const std::string outcome = string_member(answer, "outcome");
  if (capability == nullptr || !capability->is_string()) {
    std::vector<SearchHit> closest = alternative_hits(answer);
    if (closest.empty()) closest = search_with_cache(question, kMostAlternatives);
    if (closest.size() > kMostAlternatives) closest.resize(kMostAlternatives);
    // Only an ambiguous outcome shows its own message; any other, or an empty one, gets the
    // general text.
    std::string message = outcome == "AMBIGUOUS" ? string_member(answer, "message") : std::string();
    if (message.empty()) message = kNoModelReads;
    return NotRead{std::move(message), std::move(closest)};
  }
  const std::string& key = capability->as_string();
  float score = 0.0f;
  const Json hits = parse_hits(search_text);
  for (const Json& hit : hits.items()) {
    const Json* hit_key = hit.is_object() ? hit.find("key") : nullptr;
    if (hit_key != nullptr && hit_key->is_string() && hit_key->as_string() == key) {
      score = score_of(hit);
      break;
    }
  }
  AskResult result;
  result.hit = make_search_hit(kModelId, key, string_member(answer, "name"), "", score);
  const Json* request = object_member(answer, "request");
  const Json* inputs = request != nullptr ? object_member(*request, "inputs") : nullptr;
  // Inputs inside the request win; the answer's own are used only when the request or its inputs
  // object is absent.
  if (inputs == nullptr) inputs = object_member(answer, "inputs");
  if (inputs != nullptr)
    for (const auto& member : inputs->members()) result.inputs.push_back(stated_input(member.key, member.value));
  const Json* target = request != nullptr ? request->find("target") : nullptr;
  if (target != nullptr && target->is_string()) result.target = target->as_string();
  for (SearchHit& alternative : alternative_hits(answer)) {
    // The cap counts kept alternatives only, so the skipped ones (the hit itself and repeats) use
    // up no place.
    if (result.alternatives.size() == kMostAlternatives) break;
    if (same_capability(alternative, result.hit)) continue;
    if (std::any_of(result.alternatives.begin(), result.alternatives.end(),
                    [&](const SearchHit& kept) { return same_capability(kept, alternative); }))
      continue;
    result.alternatives.push_back(std::move(alternative));
  }
  result.outcome = outcome;
  const Json* solved = answer.find("answer");
  // An ambiguous outcome never counts as answered, even when the answer member holds a value.
  result.answered = outcome != "AMBIGUOUS" && solved != nullptr && !solved->is_null();
  result.message = string_member(answer, "message");
  if (const Json* needs = answer.find("needs"); needs != nullptr && needs->is_array())
    for (const Json& need : needs->items())
      if (need.is_string()) result.needs.push_back(need.as_string());
  return result;
}

std::variant<AskResult, NotRead> ask_question(std::string_view question) {
  const std::string_view trimmed = nuvo::trim_white_space(question);
  if (trimmed.empty()) return NotRead{std::string(kTypeAQuestion), {}};
  const nuvo::Model& model = time_series::model();
  const Json answer = nuvo::ask(model, trimmed);
  const Json* capability = answer.is_object() ? answer.find("capability") : nullptr;
  // The second search runs only when a capability was read, since its hits serve only to score
  // that capability.
  const std::string search_text = capability != nullptr && capability->is_string()
                                      ? nuvo::search_capabilities(model, trimmed, kScoreHits)
                                      : std::string();
  return read_ask_answer(answer, search_text, trimmed);
}

std::vector<SearchHit> other_readings(const AskResult& result, std::string_view model_id, std::string_view key) {
  std::vector<SearchHit> readings;
  // With the hit A and the alternatives B and C, asking without B gives A and C, so the first
  // reading stays reachable from an alternative's page.
  auto keep = [&](const SearchHit& hit) {
    if (!(hit.model_id == model_id && hit.key == key)) readings.push_back(hit);
  };
  keep(result.hit);
  for (const SearchHit& alternative : result.alternatives) keep(alternative);
  return readings;
}

}  // namespace qorven
