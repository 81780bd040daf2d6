#pragma once
// Capabilities offered to the user: a search result of the question reader's
// capability search, named and placed by the catalogue where it knows the key.
#include <string>
#include <string_view>
#include <vector>

namespace qorven {

// The id of the one subject model this program carries.
inline constexpr std::string_view kTimeSeriesModelId = "time_series";

struct SearchHit {
  std::string key;
  std::string name;
  std::string topic;  // may be empty
  std::string model_display;
  std::string_view model_id;  // static text
  float score = 0;
};

// The hit of a key. The catalogue's title and topic of the key win over the
// given name and topic; an empty name falls back to the key. The display name
// is the catalogue's, or the model id when the catalogue lacks the model.
SearchHit make_search_hit(std::string_view model_id, std::string_view key, std::string_view name,
                          std::string_view topic, float score);

// The hits of a capability search's JSON text, best score first (ties by
// model id, then key, in byte order). Elements without a text key are
// skipped; a score that is not a finite number counts 0; text that is not a
// JSON array gives none.
std::vector<SearchHit> read_search_hits(std::string_view search_json);

// The score the search text gives a key: that of its first element, 0 when
// no element has the key or its score is not a number.
float search_score_of(std::string_view search_json, std::string_view key);

}  // namespace qorven
