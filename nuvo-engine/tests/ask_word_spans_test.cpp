#include "ask/word_spans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ask/tokens.h"

namespace nuvo {
namespace {

using Words = std::vector<std::string>;

// The position of the first token whose lower-cased text is `text`.
std::size_t position_of(const std::vector<QuestionToken>& tokens, std::string_view text) {
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].lower == text) return i;
  ADD_FAILURE() << "no token " << text;
  return 0;
}

std::vector<std::pair<std::string, float>> pairs_of(const std::vector<ContextWord>& words) {
  std::vector<std::pair<std::string, float>> out;
  for (const ContextWord& w : words) out.emplace_back(w.word, w.weight);
  return out;
}

TEST(AskWordSpans, WordPiecesAndTextWords) {
  EXPECT_EQ(word_pieces(tokenize_question("The moving-average isn't 5 x_2")),
            (Words{"the", "moving", "average", "isnt", "x_2"}));
  // "-" reads as a blank, so "2" becomes a number and no word.
  EXPECT_EQ(text_words("Lag-2 autocorrelation_coefficient"), (Words{"lag", "autocorrelation", "coefficient"}));
  EXPECT_TRUE(text_words("").empty());
}

struct ContentCase {
  std::string text;
  std::string after;  // the phrase starts after this token ("" for position 0)
  Words head;
  Words qualifier;
};

TEST(AskWordSpans, ContentWordsReadsHeadAndQualifier) {
  const std::vector<ContentCase> cases = {
      {"what is the variance of the forecast error when phi is 0.5?", "what", {"variance"}, {"forecast", "error"}},
      // Fillers are consulted only before the first head word; a number ends the head.
      {"the total value of 5 observations", "", {"of"}, {}},
      {"[1, 2, 3] are the data", "", {}, {}},
      {"5 % growth rate of sales", "", {"growth", "rate"}, {"sales"}},
      // A skip word inside the qualifier is dropped without ending it.
      {"find the mean of the series for each month", "find", {"mean"}, {"series", "month"}},
      // Eight head words at most; the next token is still tested for a preposition.
      {"what w1 w2 w3 w4 w5 w6 w7 w8 of the mean", "what", {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8"}, {"mean"}},
      {"what w1 w2 w3 w4 w5 w6 w7 w8 w9 of the mean", "what", {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8"}, {}},
      {"what is the lag's value of a b c d e f g h", "what", {"lags", "value"}, {"b", "c", "d", "e", "f", "g"}},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto tokens = tokenize_question(c.text);
    const std::size_t first = c.after.empty() ? 0 : position_of(tokens, c.after) + 1;
    const ContentWords got = content_words(tokens, first, 1000);
    EXPECT_EQ(got.head, c.head);
    EXPECT_EQ(got.qualifier, c.qualifier);
  }
}

TEST(AskWordSpans, ContentWordsStopsAtTheEndPosition) {
  const auto tokens = tokenize_question("the mean of the series");
  EXPECT_EQ(content_words(tokens, 0, 2).head, Words{"mean"});
  EXPECT_TRUE(content_words(tokens, 0, 2).qualifier.empty());
  EXPECT_TRUE(content_words(tokens, 3, 3).head.empty());
}

TEST(AskWordSpans, SpanContextWordsWeighsByDistance) {
  using Pairs = std::vector<std::pair<std::string, float>>;
  {
    // Stop words are dropped but still count as word tokens for the weights.
    const auto tokens = tokenize_question("with the smoothed moving-average level of μ 12 for series tests here now");
    EXPECT_EQ(pairs_of(span_context_words(tokens, position_of(tokens, "12"), 0)),
              (Pairs{{"mu", 1.0f}, {"level", 0.8f}, {"moving", 0.8f}, {"average", 0.8f}, {"smoothed", 0.8f},
                     {"sery", 0.5f}, {"test", 0.5f}}));
  }
  {
    // At position 0 nothing lies before; "and" right after ends the forward side.
    const auto tokens = tokenize_question("12 and more");
    EXPECT_TRUE(span_context_words(tokens, 0, 0).empty());
  }
  {
    // A clause mark and a number end the scans; other symbols are passed over;
    // the span's own tokens are not context.
    const auto tokens = tokenize_question("a, rate = 5 % year, 3 more");
    EXPECT_EQ(pairs_of(span_context_words(tokens, position_of(tokens, "5"), 1)), (Pairs{{"rate", 1.0f}, {"year", 1.5f}}));
  }
  {
    const auto tokens = tokenize_question("w1 w2 w3 w4 w5 w6 w7 9");
    EXPECT_EQ(span_context_words(tokens, 7, 0).size(), 6u);
  }
}

TEST(AskWordSpans, WeightedOverlapCountsEachWordOnce) {
  const std::vector<ContextWord> context = {{"mean", 1.0f}, {"lag", 0.8f}, {"mean", 1.5f}, {"rare", 1.5f},
                                            {"odd", 1.0f}};
  const TextSet words = {"mean", "lag", "rare", "odd"};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const WordWeights weights = {{"mean", 0.2f}, {"lag", 2.0f}, {"odd", nan}};
  // mean 1.0 x 0.5, lag 0.8 x 2.0, rare 1.5 x 1.0 (absent), odd 1.0 x 0.5 (NaN)
  EXPECT_FLOAT_EQ(weighted_overlap(context, words, weights), 0.5f + 1.6f + 1.5f + 0.5f);
  EXPECT_FLOAT_EQ(weighted_overlap(context, words, {}), 1.0f + 0.8f + 1.5f + 1.0f);
  EXPECT_EQ(weighted_overlap({}, words, weights), 0.0f);
  EXPECT_EQ(weighted_overlap(context, {}, weights), 0.0f);
}

struct AskedCase {
  std::string text;
  std::size_t start;
  std::size_t end;
  Words asked;
};

TEST(AskWordSpans, QuestionSpanAndAskedPhrase) {
  const std::vector<AskedCase> cases = {
      {"Find the mean. What is the variance?", 4, 8, {"variance"}},
      {"Check whether the series is stationary.", 0, 6, {}},
      {"Forecast 3 steps ahead for an AR(1) process.", 0, 11, {"forecast"}},
      {"[1, 2] what", 1, 2, {}},
      {"(the mean) of x", 0, 6, {}},
      {"", 0, 0, {}},
  };
  for (const AskedCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto tokens = tokenize_question(c.text);
    EXPECT_EQ(question_span(tokens), std::make_pair(c.start, c.end));
    EXPECT_EQ(asked_phrase(tokens), c.asked);
  }
}

TEST(AskWordSpans, SetsAndBoundValues) {
  const TextSet set = word_set({"a", "b", "a"});
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(count_common_words(set, TextSet{"b", "c"}), 1u);
  EXPECT_EQ(count_common_words(set, TextSet{}), 0u);

  BoundValues bound;
  EXPECT_FALSE(put_bound_value(bound, "phi", InputValue::real(0.5)));
  EXPECT_EQ(put_bound_value(bound, "phi", InputValue::real(0.7)), InputValue::real(0.5));
  EXPECT_EQ(take_bound_value(bound, "phi"), InputValue::real(0.7));
  EXPECT_FALSE(take_bound_value(bound, "phi"));
}

}  // namespace
}  // namespace nuvo
