/*
 * Turns the JSON text of a capability search into sorted hits, and picks the score of a single key
 * out of such text. Elements with a text key pass through make_search_hit, which puts the
 * catalogue's wording over the search's own. Sorting comes last, so the order of the search text
 * matters only between hits equal in score, model and key.
 */
#include "search/hits.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "data.h"
#include "json.h"

namespace qorven {
namespace {

using nuvo::Json;

const IndexModel* catalogue_model(std::string_view model_id) {
  const std::vector<IndexModel>& rows = catalogue();
  const auto row = std::ranges::find(rows, model_id, &IndexModel::id);
  return row == rows.end() ? nullptr : &*row;
}

// A missing member and one of another type both read as empty text. The view borrows from `object`
// and must not outlive it.
std::string_view text_member(const Json& object, std::string_view key) {
  const Json* member = object.find(key);
  return member != nullptr && member->is_string() ? std::string_view(member->as_string()) : std::string_view();
}

// A score member that is a number reading as a finite value, as a 32-bit
// float; anything else counts 0.
float score_member(const Json& element) {
  const Json* score = element.find("score");
  if (score == nullptr) return 0;
  const std::optional<double> value = score->number_as_double();
  return value && std::isfinite(*value) ? static_cast<float>(*value) : 0;
}

// The elements of a search text; none when it is not a JSON array.
nuvo::JsonArray search_elements(std::string_view search_json) {
  auto parsed = nuvo::parse_json(search_json);
  if (!parsed || !parsed->is_array()) return {};
  return std::move(parsed->items());
}

}  // namespace

SearchHit make_search_hit(std::string_view model_id, std::string_view key, std::string_view name,
                          std::string_view topic, float score) {
  // The hit keeps `model_id` as a view, so the caller must pass text that outlives the hit, as
  // kTimeSeriesModelId does.
  SearchHit hit{std::string(key), std::string(name.empty() ? key : name), std::string(topic),
                std::string(model_id), model_id, score};
  const IndexModel* model = catalogue_model(model_id);
  if (model == nullptr) return hit;
  hit.model_display = model->display;
  // The first topic listing the key decides title and topic. A key in no topic keeps the given
  // ones but still has the model's display name.
  for (const IndexTopic& listed : model->topics) {
    const auto cap = std::ranges::find(listed.caps, key, &TopicCap::key);
    if (cap != listed.caps.end()) {
      hit.name = cap->title;
      hit.topic = listed.name;
      break;
    }
  }
  return hit;
}

std::vector<SearchHit> read_search_hits(std::string_view search_json) {
  std::vector<SearchHit> hits;
  for (const Json& element : search_elements(search_json)) {
    const Json* key = element.find("key");
    if (key == nullptr || !key->is_string()) continue;
    hits.push_back(make_search_hit(kTimeSeriesModelId, key->as_string(), text_member(element, "name"),
                                   text_member(element, "topic"), score_member(element)));
  }
  // This order relies on score_member having replaced NaN by 0: a NaN would compare as equal to
  // everything and break the sort's ordering rule.
  std::ranges::stable_sort(hits, [](const SearchHit& a, const SearchHit& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.model_id != b.model_id) return a.model_id < b.model_id;
    return a.key < b.key;
  });
  return hits;
}

float search_score_of(std::string_view search_json, std::string_view key) {
  for (const Json& element : search_elements(search_json)) {
    // The first element with the key decides: scores 0.4 and then 0.9 for one key give 0.4,
    // although read_search_hits would put the 0.9 first.
    if (text_member(element, "key") != key) continue;
    const Json* score = element.find("score");
    if (score == nullptr) return 0;
    const std::optional<double> value = score->number_as_double();
    return value ? static_cast<float>(*value) : 0;
  }
  return 0;
}

}  // namespace qorven
