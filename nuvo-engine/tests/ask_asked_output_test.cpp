// The output a question asks for: the asked-word road, ties, the name
// fallback and the clause road.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ask/asked_output.h"
#include "ask/tokens.h"

namespace {

nuvo::Procedure procedure(std::string name, std::string primary, std::vector<nuvo::OutputSpec> outputs) {
  nuvo::Procedure p;
  p.key = "k";
  p.name = std::move(name);
  p.primary = std::move(primary);
  p.outputs = std::move(outputs);
  return p;
}

std::optional<std::string> asked(const nuvo::Procedure& p, const std::string& question) {
  return nuvo::find_asked_output(p, nuvo::tokenize_question(question));
}

TEST(FindAskedOutput, Roads) {
  const nuvo::Procedure ar = procedure("AR(1) forecast", "forecast",
                                       {{"forecast", "", "the h-step forecast", {}},
                                        {"variance", "", "the forecast error variance", {}},
                                        {"level", "", "the forecast level", {}}});
  using R = std::optional<std::string>;
  // Only the output whose meaning ends in the head "variance" is scored.
  EXPECT_EQ(asked(ar, "Find the forecast variance for phi = 0.5."), R("variance"));
  // Head "forecast": all three hold it; "level" adds a word to one of them.
  EXPECT_EQ(asked(ar, "What is the forecast level?"), R("level"));
  // "forecast" names the first output only through its meaning's last word.
  EXPECT_EQ(asked(ar, "Compute the h-step forecast"), R("forecast"));
  // Stop words and list nouns only: the clause road, where words tie.
  EXPECT_EQ(asked(ar, "What is the value of the series?"), R());
  EXPECT_EQ(asked(ar, "Is the error variance stable?"), R("variance"));
  // An opener word and no question verb: the clause is the whole question.
  EXPECT_EQ(asked(ar, "Check the level"), R("level"));
}

TEST(FindAskedOutput, TieGivesNothing) {
  const nuvo::Procedure two = procedure("Two", "a", {{"a", "", "the sample mean", {}}, {"b", "", "the mean", {}}});
  EXPECT_EQ(asked(two, "Find the mean."), std::nullopt);
}

TEST(FindAskedOutput, NameFallback) {
  const nuvo::Procedure one = procedure("Sen's slope estimator", "beta", {{"beta", "", "median of pairwise slopes", {}}});
  EXPECT_EQ(asked(one, "Find the estimator"), std::optional<std::string>("beta"));
  EXPECT_EQ(asked(one, "Find the gradient"), std::nullopt);
  const nuvo::Procedure many = procedure("Drift forecast", "f", {{"f", "", "the value", {}}, {"g", "", "the value", {}}});
  EXPECT_EQ(asked(many, "Find the forecast"), std::optional<std::string>("f"));
}

TEST(FindAskedOutput, HyphenatedWordAddsItsPieces) {
  const nuvo::Procedure p = procedure("Smoothing", "", {{"l", "", "the smoothed level", {}}, {"m", "", "the moving average", {}}});
  EXPECT_EQ(asked(p, "Find the moving-average"), std::optional<std::string>("m"));
}

}  // namespace
