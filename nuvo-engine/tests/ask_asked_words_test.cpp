/*
 * Checks how asked words are turned into further forms, matched to outputs and scored against
 * stored word sets. Outputs and records are referred to by their positions in the vectors passed
 * in, so reordering a table here changes what is expected.
 */
#include "ask/asked_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panic.h"

namespace nuvo {
namespace {

using Words = std::vector<std::string>;
using Positions = std::vector<std::size_t>;

TEST(AskAskedWords, FormsOfAskedWords) {
  EXPECT_EQ(asked_word_forms(Words{"moving-averages"}), (Words{"moving-average", "moving", "average"}));
  // The plural ending "ies" becomes "y" even in "series", while "value" contributes no form.
  EXPECT_EQ(asked_word_forms(Words{"series", "value"}), (Words{"sery"}));
  EXPECT_EQ(asked_word_forms(Words{"the-data-lags", "of"}), (Words{"the-data-lag", "lag"}));
  EXPECT_TRUE(asked_word_forms(Words{}).empty());
}

TEST(AskAskedWords, OutputsNamedByMeaningHeadOrSymbolPiece) {
  const std::vector<OutputSpec> outputs = {
      {"forecast", "", "mu + phi^h (x_n - mu)", {}},
      {"lower", "", "lower 95 % limit", {}},
      {"Upper_Limit", "", "(x) the upper limits", {}},
      {"acf_values", "", "the sample autocorrelations", {}},
  };
  EXPECT_EQ(outputs_named_by(outputs, "mu"), Positions{0});
  EXPECT_EQ(outputs_named_by(outputs, "forecast"), Positions{0});
  EXPECT_EQ(outputs_named_by(outputs, "lower"), Positions{1});
  // Not the meaning of "lower" (its head ends at the number), only a symbol piece.
  EXPECT_EQ(outputs_named_by(outputs, "limit"), Positions{2});
  EXPECT_EQ(outputs_named_by(outputs, "upper"), Positions{2});
  // The singular finds the plural "autocorrelations" in the meaning.
  EXPECT_EQ(outputs_named_by(outputs, "autocorrelation"), Positions{3});
  EXPECT_EQ(outputs_named_by(outputs, "acf"), Positions{3});
}

TEST(AskAskedWords, WordSetHitsCountTheOtherForms) {
  const std::vector<WordSetRecord> records = {
      {{"forecast", "step"}, 10}, {{}, 11}, {{"forecast", "variance", "error"}, 12}, {{"level"}, 13}};
  using Hits = std::vector<std::pair<std::size_t, std::size_t>>;
  const Words others = {"variance", "error", "step"};
  // Each hit pairs a count with the record's number: record 2 shares "variance" and "error",
  // giving {2, 12}, and record 0 shares "step", giving {1, 10}. Records 1 and 3 share nothing and
  // drop out.
  EXPECT_EQ(word_set_hits(Positions{2, 0, 1, 3}, records, "forecast", others), (Hits{{2, 12}, {1, 10}}));
  EXPECT_TRUE(word_set_hits(Positions{1, 3}, records, "forecast", others).empty());
  // Position 4 is one past the last record.
  EXPECT_THROW(word_set_hits(Positions{4}, records, "forecast", others), Panic);
}

}  // namespace
}  // namespace nuvo
