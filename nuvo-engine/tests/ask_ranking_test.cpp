/*
 * Pins how scored readings become an answer: sorted by score, compared for rivals close enough to
 * make the choice ambiguous, and reported by key, name and kind. Rival checks lean on the meaning
 * words of a target, so the fixture model gives different procedures outputs whose meanings agree
 * or disagree. Readings are built by hand with just a key, a score and an optional target, which
 * keeps question parsing out of these tests. The last cases cover turning search hits into keys
 * and lifting the answer member out of a JSON object.
 */
#include "ask/ranking.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "panic.h"

namespace nuvo {
namespace {

// Leaving out the target gives a reading that names no result, which is not the same as one with
// an empty target.
Candidate reading(std::string key, float score, std::optional<std::string> target = std::nullopt) {
  Candidate c;
  c.key = std::move(key);
  c.score = score;
  c.target = std::move(target);
  return c;
}

Procedure procedure(std::string key, std::string name, std::vector<OutputSpec> outputs) {
  Procedure p;
  p.key = std::move(key);
  p.name = std::move(name);
  p.outputs = std::move(outputs);
  return p;
}

// Two procedures whose outputs "forecast" and "level" both mean forecasts,
// one whose output meaning begins with a formula, and a formula capability
// sharing a key with a procedure.
Model fixture_model() {
  Model model;
  model.procedures = {
      procedure("holt", "Holt forecast", {{"forecast", "", "the forecasts of the series", {}}}),
      procedure("ses", "Simple smoothing", {{"level", "", "forecast of the next value", {}}}),
      procedure("ar1", "AR(1) forecast", {{"f", "", "mu + phi^h (x_n - mu)", {}}}),
      procedure("bare", "No outputs", {}),
      procedure("shared", "Shared procedure", {}),
  };
  // The key repeats that of the last procedure, so a lookup by key has to choose between the two.
  Relation relation;
  relation.key = "shared";
  relation.name = "Shared formula";
  model.relations = {relation};
  return model;
}

TEST(AskRanking, RanksByScoreThenKeyBytes) {
  // Three readings tie at 2.0 and two at 1.0. Ties go by bytes: "ar" comes first as a prefix of
  // the others, and "ar1_forecast" precedes "ar_forecast" because the digit 1 sorts below the
  // underscore.
  std::vector<Candidate> list = {reading("b", 1.0f), reading("ar_forecast", 2.0f), reading("ar1_forecast", 2.0f),
                                 reading("a", 1.0f), reading("ar", 2.0f)};
  rank_candidates(list);
  std::vector<std::string> keys;
  for (const Candidate& c : list) keys.push_back(c.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ar", "ar1_forecast", "ar_forecast", "a", "b"}));
}

struct RivalCase {
  std::string name;
  Candidate best;
  Candidate other;
  bool rival;
};

// Two limits on best score over other score are at work. 2.0 / 1.7 is about 1.18, a rival without
// any look at targets. 3.0 / 2.0 is 1.5, past 1.2 but within 2, so the targets must agree by name
// or by meaning words. 5.0 / 2.0 is 2.5, too far even for equal targets, while 4.0 / 2.0 sits
// exactly on the limit and still counts.
TEST(AskRanking, RivalWithinMarginOrWhenReadingsAgree) {
  const Model model = fixture_model();
  const std::vector<RivalCase> cases = {
      {"within 1.2 whatever the targets", reading("holt", 2.0f), reading("ses", 1.7f), true},
      {"same target within 2", reading("holt", 3.0f, "x"), reading("ses", 2.0f, "x"), true},
      {"targets with the same head words", reading("holt", 3.0f, "forecast"), reading("ses", 2.0f, "level"), true},
      {"one target missing", reading("holt", 3.0f, "forecast"), reading("ses", 2.0f), false},
      {"same target beyond 2", reading("holt", 5.0f, "x"), reading("ses", 2.0f, "x"), false},
      {"different words", reading("holt", 3.0f, "forecast"), reading("ar1", 2.0f, "f"), false},
      {"exactly twice agrees", reading("holt", 4.0f, "x"), reading("ses", 2.0f, "x"), true},
  };
  for (const RivalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<const Candidate*> others = {&c.other};
    EXPECT_EQ(find_rival(c.best, others, model).size(), c.rival ? 1u : 0u);
  }
  // Rivals come in the order offered.
  const Candidate best = reading("holt", 2.0f);
  const Candidate a = reading("ses", 1.9f);
  const Candidate b = reading("ar1", 0.5f);
  const Candidate d = reading("bare", 1.8f);
  // The ratios are about 1.05, 4 and 1.11, so the middle reading drops out and the two around it
  // keep their order.
  const std::vector<const Candidate*> offered = {&a, &b, &d};
  EXPECT_EQ(candidate_keys(find_rival(best, offered, model)), (std::vector<std::string>{"ses", "bare"}));
}

TEST(AskRanking, TargetMeaningWords) {
  const Model model = fixture_model();
  using Words = std::optional<std::vector<std::string>>;
  // Articles fall away, the plural is reduced and the words stop at "of": "the forecasts of the
  // series" and "forecast of the next value" both give "forecast". This is what lets outputs with
  // different symbols agree. The formula meaning of f gives just "mu".
  EXPECT_EQ(target_meaning_words(model.procedures, reading("holt", 0, "forecast")), (Words{{"forecast"}}));
  EXPECT_EQ(target_meaning_words(model.procedures, reading("ses", 0, "level")), (Words{{"forecast"}}));
  EXPECT_EQ(target_meaning_words(model.procedures, reading("ar1", 0, "f")), (Words{{"mu"}}));
  // No words come back when the reading has no target, when the target is an output of another
  // procedure, when the procedure has no outputs, or when the key is unknown.
  EXPECT_EQ(target_meaning_words(model.procedures, reading("holt", 0)), std::nullopt);
  EXPECT_EQ(target_meaning_words(model.procedures, reading("holt", 0, "level")), std::nullopt);
  EXPECT_EQ(target_meaning_words(model.procedures, reading("bare", 0, "x")), std::nullopt);
  EXPECT_EQ(target_meaning_words(model.procedures, reading("nothing", 0, "x")), std::nullopt);
}

TEST(AskRanking, NameKindAndListedCandidates) {
  const Model model = fixture_model();
  // For a shared key the formula wins over the procedure. An unknown key gives an empty kind,
  // which callers can test for.
  EXPECT_EQ(capability_name_kind(model, "shared").name, "Shared formula");
  EXPECT_EQ(capability_name_kind(model, "shared").kind, "formula");
  EXPECT_EQ(capability_name_kind(model, "ses").kind, "procedure");
  EXPECT_EQ(capability_name_kind(model, "ses").name, "Simple smoothing");
  EXPECT_TRUE(capability_name_kind(model, "none").kind.empty());

  std::vector<Candidate> list = {reading("ses", 1.0f), reading("shared", 0.5f), reading("holt", 0.2f)};
  // Works in place and drops readings whose key is not in the given list; of the three keys, only
  // "shared" is a relation.
  keep_listed_candidates(list, model.relations);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].key, "shared");
}

TEST(AskRanking, CandidateNamesFollowTheHits) {
  std::vector<CapabilityEntry> entries(3);
  entries[0].key = "a";
  entries[1].key = "b";
  entries[2].key = "c";
  // Each hit pairs an entry position with a score. Names follow the order of the hits, not of the
  // entries, and a limit above the number of hits returns them all.
  const std::vector<std::pair<std::size_t, float>> hits = {{2, 3.0f}, {0, 2.0f}, {1, 1.0f}};
  EXPECT_EQ(candidate_names(hits, 2, entries), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(candidate_names(hits, 9, entries).size(), 3u);
  // Position 3 is one past the last of three entries. Such a hit means the index and its entries
  // disagree, so it panics instead of reading out of range.
  const std::vector<std::pair<std::size_t, float>> broken = {{3, 1.0f}};
  EXPECT_THROW(candidate_names(broken, 1, entries), Panic);
}

TEST(AskRanking, TakeAnswerFieldMovesTheLastMember) {
  auto parse = [](std::string_view text) { return *parse_json(text); };
  Json object = parse(R"({"outcome":1,"answer":2,"message":3,"needs":4})");
  EXPECT_EQ(take_answer_field(object), parse("2"));
  // The last member, needs, moves into the slot the answer leaves, so message now ends the object.
  // The order changes unless the answer was last, as in the next case.
  EXPECT_EQ(json_text(object), R"({"outcome":1,"needs":4,"message":3})");

  Json last = parse(R"({"outcome":1,"message":3,"answer":{"a":[]}})");
  EXPECT_EQ(take_answer_field(last), parse(R"({"a":[]})"));
  EXPECT_EQ(json_text(last), R"({"outcome":1,"message":3})");

  Json none = parse(R"({"outcome":1})");
  // Without an answer member nothing is returned and the object stays as it was.
  EXPECT_EQ(take_answer_field(none), std::nullopt);
  EXPECT_EQ(json_text(none), R"({"outcome":1})");
}

}  // namespace
}  // namespace nuvo
