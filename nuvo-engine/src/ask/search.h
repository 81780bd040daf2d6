#pragma once
// The capability search: query words matched against the index vocabulary
// (exactly, by prefix or within a small edit distance), capabilities scored by
// the weights of the words their fields share with the query, and the hits
// written as JSON.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ask/index.h"
#include "pack/model.h"

namespace nuvo {

struct WordMatch {
  std::string text;  // a vocabulary word
  float weight;
};

// A capability's position in the index's capability entries, and its score.
using ScoredCapability = std::pair<std::size_t, float>;

// The vocabulary words one query word matches, at most 40, weight descending
// then text ascending. `open` marks a word still being typed: prefixes weigh
// more, and a two-letter word matches longer words at all.
std::vector<WordMatch> expand_word(const std::vector<std::string>& vocabulary, std::string_view word, bool open);

// Capabilities scored against groups of matches (one group per query word),
// with the bonus for the words of their names; score descending, ties by key.
std::vector<ScoredCapability> score_capabilities(const AskIndex& index,
                                                 const std::vector<std::vector<WordMatch>>& groups);

// The compact JSON array of the best `limit` hits for a query: key, name,
// kind, topic, score (3 decimals) and snippet. Never fails.
std::string search_capabilities(const Model& model, std::string_view query, std::size_t limit);

}  // namespace nuvo
