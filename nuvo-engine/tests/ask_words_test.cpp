// Index words: normalisation, stop words and the words of a text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ask/words.h"

namespace {

using nuvo::normalize_word;
using nuvo::normalized_words;

TEST(NormalizeWord, Table) {
  // Endings decide the result: "ies" becomes "y" in longer words, so "series" turns into "sery",
  // but the four-letter "ties" just loses its "s". Words ending in "ss", "us" or "is" stay whole,
  // and so does the short "gas". Length goes by characters, not bytes, as the two-character Greek
  // row shows.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lags", "lag"},         {"averages", "average"}, {"class", "class"},   {"bonus", "bonus"},
      {"analysis", "analysis"}, {"ties", "tie"},        {"studies", "study"}, {"series", "sery"},
      {"times", "times"},      {"\u03bb", "lambda"},    {"\u03b3", "\u03b3"}, {"\u00b5", "mu"},
      {"\u03bc", "mu"},        {"\u0394", "delta"},     {"gas", "gas"},       {"lies", "lie"},
      {"", ""},                {"\u03c3s", "\u03c3s"}, {"\u00e9tés", "\u00e9té"}};
  for (const auto& [word, normal] : cases) EXPECT_EQ(normalize_word(word), normal) << word;
}

TEST(StopWords, TableAndLookup) {
  EXPECT_EQ(nuvo::stop_words.front(), "a");
  // "answer" stands last although "what's" is also in the list, so the list is not in alphabetical
  // order.
  EXPECT_EQ(nuvo::stop_words.back(), "answer");
  EXPECT_TRUE(nuvo::is_stop_word("what's"));
  EXPECT_TRUE(nuvo::is_stop_word("value"));
  EXPECT_FALSE(nuvo::is_stop_word("values"));
  // The lookup is case-sensitive, so a caller has to lower-case a word first.
  EXPECT_FALSE(nuvo::is_stop_word("The"));
}

TEST(NormalizedWords, Texts) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(normalized_words("The lag-2 autocorrelations"), (Words{"lag", "autocorrelation"}));
  // A hyphenated word gives itself first and then its pieces, so a search can match either form.
  EXPECT_EQ(normalized_words("moving-averages"), (Words{"moving-average", "moving", "average"}));
  EXPECT_EQ(normalized_words("What's the lag?"), Words{"lag"});
  // "values" is no stop word but normalises to one; pieces are normalised.
  EXPECT_EQ(normalized_words("values of out-of-sample Lags lags"), (Words{"out-of-sample", "sample", "lag", "lag"}));
  EXPECT_EQ(normalized_words("3 + [1, 2]"), Words{});
}

TEST(TextSets, InsertExtendSort) {
  nuvo::TextSet set;
  nuvo::insert_text(set, "b");
  nuvo::extend_text_set(set, {"a", "b", "c"});
  EXPECT_EQ(set.size(), 3u);
  // The order is by byte value: "B" (66) comes before "a" (97), and a prefix comes before the
  // longer text.
  std::vector<std::string> texts = {"b", "ab", "a", "B"};
  nuvo::sort_strings(texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"B", "a", "ab", "b"}));
}

}  // namespace
