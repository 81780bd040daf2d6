/*
 * Checks the way from a search's JSON text to the list of hits, and the cache in front of the
 * search. Hits take their names from the catalogue and are sorted by score. Most cache tests use a
 * stand-alone search function that records its calls in a global, so a hit in the cache shows up
 * as a call that did not happen. The last test runs the model's search through the process-wide
 * cache.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "search/cache.h"
#include "search/hits.h"

namespace qorven {
namespace {

std::vector<std::string> keys_of(const std::vector<SearchHit>& hits) {
  std::vector<std::string> keys;
  for (const SearchHit& hit : hits) keys.push_back(hit.key);
  return keys;
}

TEST(SearchHit, NamedAndPlacedByTheCatalogue) {
  struct Case {
    const char* model;
    const char* key;
    const char* name;
    const char* topic;
    SearchHit expected;
  };
  // The catalogue's name and topic win over the given ones. For an unknown key the given name is
  // used, then the key itself, while an empty topic stays empty. A key counts as known only under
  // its own model, and a model without a catalogue entry is shown by its id.
  const std::vector<Case> cases = {
      {"time_series", "ar1_forecast", "engine name", "engine topic",
       {"ar1_forecast", "AR(1) forecast towards the mean", "ARIMA models", "Time Series", "time_series", 0.5f}},
      {"time_series", "no_such_cap", "Given", "Topic", {"no_such_cap", "Given", "Topic", "Time Series", "time_series", 0.5f}},
      {"time_series", "no_such_cap", "", "", {"no_such_cap", "no_such_cap", "", "Time Series", "time_series", 0.5f}},
      {"other_model", "ar1_forecast", "", "T", {"ar1_forecast", "ar1_forecast", "T", "other_model", "other_model", 0.5f}},
  };
  for (const Case& c : cases) {
    const SearchHit hit = make_search_hit(c.model, c.key, c.name, c.topic, 0.5f);
    SCOPED_TRACE(std::string(c.model) + "/" + c.key + " '" + c.name + "'");
    EXPECT_EQ(hit.key, c.expected.key);
    EXPECT_EQ(hit.name, c.expected.name);
    EXPECT_EQ(hit.topic, c.expected.topic);
    EXPECT_EQ(hit.model_display, c.expected.model_display);
    EXPECT_EQ(hit.model_id, c.expected.model_id);
    EXPECT_EQ(hit.score, 0.5f);
  }
}

TEST(SearchHit, SearchTextsBecomeSortedHits) {
  struct Case {
    const char* what;
    const char* json;
    std::vector<std::string> keys;
  };
  // Equal scores fall back to the key, so a precedes b at 0.5. The text score "1" counts as 0,
  // which puts y behind x with its 0.001. Unusable JSON gives an empty list, not an error.
  const std::vector<Case> cases = {
      {"score first, equal scores by key",
       R"([{"key":"b","score":0.5},{"key":"c","score":0.9},{"key":"a","score":0.5}])", {"c", "a", "b"}},
      {"a key that is not text is skipped",
       R"([{"key":1,"score":0.9},{"name":"x"},{"key":"k","score":0.1}])", {"k"}},
      {"null and text scores count 0",
       R"([{"key":"z","score":null},{"key":"y","score":"1"},{"key":"x","score":0.001}])", {"x", "y", "z"}},
      {"not JSON", "[{", {}},
      {"not an array", R"({"key":"a"})", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(keys_of(read_search_hits(c.json)), c.keys) << c.what;

  const std::vector<SearchHit> hits = read_search_hits(R"([{"key":"ar1_forecast","name":"n","topic":"t","score":1.25}])");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].name, "AR(1) forecast towards the mean");
  EXPECT_EQ(hits[0].score, 1.25f);
}

TEST(SearchHit, ScoreOfOneKey) {
  const char* json = R"([{"key":"a","score":2.5},{"key":"b","score":null},{"key":"a","score":9}])";
  // The first entry with the key decides: 2.5, not the later and higher 9.
  EXPECT_EQ(search_score_of(json, "a"), 2.5f);
  EXPECT_EQ(search_score_of(json, "b"), 0.0f);
  EXPECT_EQ(search_score_of(json, "c"), 0.0f);
  EXPECT_EQ(search_score_of("oops", "a"), 0.0f);
}

// A capability search that counts its calls and names the query in its hits.
std::vector<std::string> searched;
// Gives two hits more than asked for, so the caller has to do the cutting: a limit of 3 yields k0
// to k4, of which k0 to k2 may remain. All scores are 1, which leaves the order to the keys.
std::string counting_search(std::string_view query, std::size_t limit) {
  searched.emplace_back(query);
  std::string json = "[";
  for (std::size_t i = 0; i < limit + 2; ++i) {
    if (i > 0) json += ",";
    json += R"({"key":"k)" + std::to_string(i) + R"(","name":")" + std::string(query) + R"(","score":1})";
  }
  return json + "]";
}

TEST(SearchCache, OneEntryKeyedByQueryAndLimit) {
  // The record is global and would otherwise still hold the calls of an earlier run in this
  // process.
  searched.clear();
  SearchCache cache;
  const std::vector<SearchHit> first = cached_search(cache, &counting_search, "forecast", 3);
  EXPECT_EQ(keys_of(first), (std::vector<std::string>{"k0", "k1", "k2"}));

  EXPECT_EQ(keys_of(cached_search(cache, &counting_search, "forecast", 3)), keys_of(first));
  EXPECT_EQ(keys_of(cached_search(cache, &counting_search, " \t forecast", 3)), keys_of(first));
  EXPECT_EQ(searched, (std::vector<std::string>{"forecast"})) << "leading blanks are not part of the key";

  // Blank queries neither search nor touch the entry.
  EXPECT_TRUE(cached_search(cache, &counting_search, " \u00a0\t", 3).empty());
  EXPECT_TRUE(cached_search(cache, &counting_search, "", 3).empty());
  EXPECT_EQ(searched.size(), 1u);

  // A trailing blank is part of the key: a miss, and the blank is searched.
  EXPECT_EQ(keys_of(cached_search(cache, &counting_search, "forecast ", 3)), keys_of(first));
  EXPECT_EQ(searched.back(), "forecast ");
  // Calls so far: "forecast" is the first, "forecast " the second, and this limit of 2 the third.
  // Each miss replaces the entry, so the repeated "forecast " with limit 3 becomes the fourth.
  EXPECT_EQ(cached_search(cache, &counting_search, "forecast", 2).size(), 2u);
  EXPECT_EQ(searched.size(), 3u) << "another limit misses too";
  // The entry is the last miss only.
  cached_search(cache, &counting_search, "forecast ", 3);
  EXPECT_EQ(searched.size(), 4u);
}

TEST(SearchCache, ProcessCacheSearchesTheModel) {
  const std::vector<SearchHit> hits = search_with_cache("AR(1) forecast", 60);
  ASSERT_FALSE(hits.empty());
  EXPECT_LE(hits.size(), 60u);
  EXPECT_EQ(hits[0].key, "ar1_forecast");
  EXPECT_EQ(hits[0].model_display, "Time Series");
  EXPECT_TRUE(std::ranges::is_sorted(hits, std::greater<>{}, &SearchHit::score));
  // The same query and limit again, which must give the same list in the same order.
  EXPECT_EQ(keys_of(search_with_cache("AR(1) forecast", 60)), keys_of(hits));
  EXPECT_EQ(search_with_cache("AR(1) forecast", 1).size(), 1u);
}

}  // namespace
}  // namespace qorven
