// The capability search: word expansion, scoring with the name bonus, and
// the hits with their scores and snippets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ask/search.h"
#include "json.h"

namespace {

using nuvo::expand_word;
using nuvo::WordMatch;

std::vector<std::pair<std::string, float>> pairs(const std::vector<WordMatch>& matches) {
  std::vector<std::pair<std::string, float>> out;
  for (const WordMatch& m : matches) out.emplace_back(m.text, m.weight);
  return out;
}

TEST(ExpandWord, ExactPrefixAndEditDistance) {
  using P = std::vector<std::pair<std::string, float>>;
  const std::vector<std::string> vocabulary = {"ar", "arima", "arma", "lag", "lagged", "seaso", "season",
                                               "seasonal", "smooth", "smoothing", "smoothng", "smotthing"};
  EXPECT_EQ(pairs(expand_word(vocabulary, "ar", false)), (P{{"ar", 1.0f}}));
  EXPECT_EQ(pairs(expand_word(vocabulary, "ar", true)), (P{{"ar", 1.0f}, {"arima", 0.85f}, {"arma", 0.85f}}));
  EXPECT_EQ(pairs(expand_word(vocabulary, "lag", false)), (P{{"lag", 1.0f}, {"lagged", 0.7f}}));
  EXPECT_EQ(pairs(expand_word(vocabulary, "a", true)), P{});
  // Five characters: distance 1 matches at 0.65, distance 2 does not.
  EXPECT_EQ(pairs(expand_word(vocabulary, "seasn", false)), (P{{"seaso", 0.65f}, {"season", 0.65f}}));
  EXPECT_EQ(pairs(expand_word(vocabulary, "smoth", false)), (P{{"smooth", 0.65f}}));
  // Seven or more characters also match at distance 2 with 0.5.
  EXPECT_EQ(pairs(expand_word(vocabulary, "smoothin", false)),
            (P{{"smoothing", 0.7f}, {"smooth", 0.5f}, {"smoothng", 0.5f}, {"smotthing", 0.5f}}));
}

TEST(ExpandWord, AtMostFortyMatches) {
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 50; ++i) vocabulary.push_back("trend" + std::to_string(100 + i));
  const std::vector<WordMatch> matches = expand_word(vocabulary, "trend", true);
  ASSERT_EQ(matches.size(), 40u);
  EXPECT_EQ(matches.back().text, "trend139");
}

nuvo::Model fixture() {
  nuvo::Model model;
  auto add = [&model](std::string key, std::string name, std::string method, std::vector<std::string> templates) {
    nuvo::Procedure p;
    p.key = std::move(key);
    p.name = std::move(name);
    p.method = std::move(method);
    p.templates = std::move(templates);
    p.topic = "smoothing";
    model.procedures.push_back(std::move(p));
  };
  add("holt_linear_trend", "Holt linear trend", "Holt's two equations.", {"Holt with alpha and beta."});
  add("simple_exponential_smoothing", "Simple exponential smoothing", std::string(161, 'm'),
      {"Smooth the series.", std::string(156, 's') + " lag"});
  add("linear_trend_forecast", "Linear trend forecast", "Least squares line.", {});
  return model;
}

nuvo::Json search(const nuvo::Model& model, const std::string& query, std::size_t limit = 10) {
  return *nuvo::parse_json(nuvo::search_capabilities(model, query, limit));
}

std::vector<std::string> keys(const nuvo::Json& hits) {
  std::vector<std::string> out;
  for (const nuvo::Json& hit : hits.items()) out.push_back(hit.find("key")->as_string());
  return out;
}

TEST(SearchCapabilities, RanksAndWritesHits) {
  static const nuvo::Model model = fixture();
  const nuvo::Json hits = search(model, "linear trend ");
  EXPECT_EQ(keys(hits), (std::vector<std::string>{"holt_linear_trend", "linear_trend_forecast"}));
  const nuvo::Json& first = hits.items()[0];
  EXPECT_TRUE(nuvo::json_text(first).starts_with(
      R"({"key":"holt_linear_trend","name":"Holt linear trend","kind":"procedure","topic":"smoothing","score":)"));
  EXPECT_EQ(first.find("snippet")->as_string(), "Holt's two equations.");
  // Scores keep 3 decimals, an integral one with its ".0".
  for (const nuvo::Json& hit : hits.items()) {
    const std::string& score = hit.find("score")->number_text();
    ASSERT_NE(score.find('.'), std::string::npos) << score;
    EXPECT_LE(score.size() - score.find('.') - 1, 3u) << score;
  }
  // The key typed with spaces adds 10.
  const nuvo::Json typed = search(model, "Linear Trend Forecast");
  EXPECT_EQ(keys(typed).front(), "linear_trend_forecast");
  EXPECT_GT(*typed.items()[0].find("score")->number_as_double(), 10.0);
  EXPECT_EQ(keys(search(model, "linear trend", 1)), std::vector<std::string>{"holt_linear_trend"});
  EXPECT_EQ(nuvo::search_capabilities(model, "linear", 0), "[]");
  EXPECT_EQ(nuvo::search_capabilities(model, "", 5), "[]");
  EXPECT_EQ(nuvo::search_capabilities(model, "of the ", 5), "[]");
  EXPECT_EQ(nuvo::search_capabilities(model, "zzzz", 5), "[]");
}

TEST(SearchCapabilities, Snippets) {
  static const nuvo::Model model = fixture();
  // The first text holding a matched word; 160 characters are kept whole.
  EXPECT_EQ(search(model, "lag").items()[0].find("snippet")->as_string(), std::string(156, 's') + " lag");
  // The method when no text matches, cut to 160 characters and an ellipsis.
  EXPECT_EQ(search(model, "exponential ").items()[0].find("snippet")->as_string(),
            std::string(160, 'm') + "\u2026");
}

TEST(SearchCapabilities, OpenLastWord) {
  static const nuvo::Model model = fixture();
  // A typed stop word is kept (and matches nothing), a finished one dropped.
  EXPECT_EQ(keys(search(model, "smoothing the")), keys(search(model, "smoothing the ")));
  // Prefix matches weigh more while the word is being typed.
  const double open = *search(model, "smoothin").items()[0].find("score")->number_as_double();
  const double closed = *search(model, "smoothin ").items()[0].find("score")->number_as_double();
  EXPECT_GT(open, closed);
}

TEST(ScoreCapabilities, NameBonusAndTies) {
  nuvo::Model model;
  for (const char* key : {"b_trend", "a_trend"}) {
    nuvo::Procedure p;
    p.key = key;
    p.name = "Trend";
    model.procedures.push_back(p);
  }
  const nuvo::AskIndex index = nuvo::build_ask_index(model);
  const auto scored = nuvo::score_capabilities(index, {{{"trend", 1.0f}}});
  ASSERT_EQ(scored.size(), 2u);
  EXPECT_EQ(scored[0].first, 1u);  // equal scores by key
  // 4.0 * ln 2 from the name field (the key field also holds it) + the name bonus 4.
  EXPECT_FLOAT_EQ(scored[0].second, 4.0f * 0.6931472f + 4.0f);
  EXPECT_TRUE(nuvo::score_capabilities(index, {}).empty());
  // A prefix match gives no name bonus.
  EXPECT_FLOAT_EQ(nuvo::score_capabilities(index, {{{"trend", 0.85f}}})[0].second, 4.0f * 0.85f * 0.6931472f);
}

}  // namespace
