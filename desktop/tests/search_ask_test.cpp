/*
 * Checks how a question becomes an AskResult, which holds either a Read, with the recognised
 * capability and its inputs, or a NotRead, with a message and the closest capabilities. The first
 * tests split single input values, the next ones pass handwritten answers to read_ask_answer, and
 * later ones send whole questions through ask_question. The last covers which readings are offered
 * beside the open capability. Each test asserts that get_if found the expected alternative before
 * it reads through the pointer, since the other alternative gives null.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/views/ask_bar.h"
#include "json.h"
#include "search/ask.h"
#include "search/cache.h"

namespace qorven {
namespace {

// Its four numbers come back from the reader as h=3, mu=50, phi=0.7 and x=58. Its search hits also
// include ar1_forecast, which the score check relies on.
constexpr const char* kWorkedQuestion =
    "Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58.";

// ADD_FAILURE is used because an ASSERT cannot return from a function with a result. After bad
// JSON the test is marked as failed and runs on with a default value.
nuvo::Json json(std::string_view text) {
  auto parsed = nuvo::parse_json(text);
  if (!parsed) ADD_FAILURE() << "bad test JSON: " << text;
  return parsed ? *parsed : nuvo::Json();
}

// Order and repeats are kept, so comparing the keys also checks sorting and the removal of
// duplicates.
std::vector<std::string> keys_of(const std::vector<SearchHit>& hits) {
  std::vector<std::string> keys;
  for (const SearchHit& hit : hits) keys.push_back(hit.key);
  return keys;
}

TEST(SearchReadInput, NumbersAndUnitsSplitFromTexts) {
  struct Case {
    const char* value;
    const char* text;
    const char* unit;
  };
  // A unit is split off only when a complete number is followed by a blank, and a no-break space
  // counts as one. 12kg has no blank, 2e lacks exponent digits and a lone point has no digit, so
  // those texts stay whole. Blanks at the ends are dropped, while the one inside "per day"
  // remains.
  const std::vector<Case> cases = {
      {"12.5 kg", "12.5", "kg"},  {"1e-3 m/s", "1e-3", "m/s"}, {" -4 ", "-4", ""},       {"12kg", "12kg", ""},
      {"2e kg", "2e kg", ""},     {"5 ", "5", ""},             {"5 %", "5", "%"},        {". kg", ". kg", ""},
      {"+.5E+2  per day ", "+.5E+2", "per day"},               {"3\u00a0km", "3", "km"}, {"7e", "7e", ""},
      {"abc", "abc", ""},         {"", "", ""},
  };
  for (const Case& c : cases) {
    const TextAndUnit split = split_number_unit(c.value);
    EXPECT_EQ(split.text, c.text) << "'" << c.value << "'";
    EXPECT_EQ(split.unit, c.unit) << "'" << c.value << "'";
  }
}

TEST(SearchReadInput, ValuesOfEveryKind) {
  struct Case {
    const char* value;
    const char* text;
    const char* unit;
  };
  // Numbers keep their written digits, as 1.50 and -0 show, but a whole number such as 2.0 in a
  // list becomes 2. A flat list is joined with commas and leaves out null. A list holding lists,
  // or an object, is shown as compact JSON.
  const std::vector<Case> cases = {
      {"null", "", ""},
      {"true", "true", ""},
      {"1.50", "1.50", ""},
      {"-0", "-0", ""},
      {R"("12.5 kg")", "12.5", "kg"},
      {"[1, 2, 3]", "1, 2, 3", ""},
      {R"(["a", null, true, 2.0, 2.50])", "a, null, true, 2, 2.50", ""},
      {"[[1, 2], [3, 4]]", "[[1,2],[3,4]]", ""},
      {"[]", "", ""},
      {R"({"re": 1, "im": 2})", R"({"re":1,"im":2})", ""},
  };
  for (const Case& c : cases) {
    const ReadInput input = read_input("x", json(c.value));
    EXPECT_EQ(input.name, "x");
    EXPECT_EQ(input.text, c.text) << c.value;
    EXPECT_EQ(input.unit, c.unit) << c.value;
  }
}

TEST(SearchAsk, ARecognisedCapability) {
  // The answer carries two sets of inputs, and those inside the request win. Of the ten
  // alternatives, the recognised key, the one without a key and the second ar_forecast are
  // dropped; the remaining seven are cut to six, which loses a8.
  const nuvo::Json answer = json(R"({
    "capability": "ar1_forecast", "name": "the reader's name", "outcome": "NEEDS_INPUT", "message": "m",
    "needs": ["x", 3, "phi"], "inputs": {"ignored": 1},
    "request": {"inputs": {"mu": "50 kg", "h": 3.0}, "target": ""},
    "alternatives": [{"capability": "ar1_forecast"}, {"capability": "ar_forecast", "name": "n"}, {"name": "no key"},
                     {"capability": "ar_forecast"}, {"capability": "a3"}, {"capability": "a4"}, {"capability": "a5"},
                     {"capability": "a6"}, {"capability": "a7"}, {"capability": "a8"}],
    "answer": null})");
  const AskResult result = read_ask_answer(answer, kWorkedQuestion);
  const Read* read = std::get_if<Read>(&result);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->hit.key, "ar1_forecast");
  // Name and topic come from the catalogue, not from the name in the answer.
  EXPECT_EQ(read->hit.name, "AR(1) forecast towards the mean");
  EXPECT_EQ(read->hit.topic, "ARIMA models");
  // The answer has no score. It is looked up among the first 20 search hits for the question, so
  // the question passed along with the answer matters.
  EXPECT_EQ(read->hit.score, search_score_of(model_search(kWorkedQuestion, 20), "ar1_forecast"));
  EXPECT_GT(read->hit.score, 0.0f);
  ASSERT_EQ(read->inputs.size(), 2u);
  EXPECT_EQ(read->inputs[0].name, "mu");
  EXPECT_EQ(read->inputs[0].text, "50");
  EXPECT_EQ(read->inputs[0].unit, "kg");
  EXPECT_EQ(read->inputs[1].text, "3");
  // An empty target that is present differs from an absent one, which reads as nullopt.
  EXPECT_EQ(read->target, std::optional<std::string>(""));
  EXPECT_EQ(keys_of(read->alternatives), (std::vector<std::string>{"ar_forecast", "a3", "a4", "a5", "a6", "a7"}));
  EXPECT_EQ(read->alternatives[0].name, "Forecasts of an AR(p) model");
  EXPECT_EQ(read->alternatives[0].score, 0.0f);
  EXPECT_EQ(read->outcome, "NEEDS_INPUT");
  EXPECT_EQ(read->message, "m");
  // The 3 among the needs is not text and is skipped.
  EXPECT_EQ(read->needs, (std::vector<std::string>{"x", "phi"}));
  // A null answer does not count as answered, whereas the empty object in the next test does.
  EXPECT_FALSE(read->answered);
}

TEST(SearchAsk, ReadingDefaults) {
  struct Case {
    const char* what;
    const char* answer;
    std::vector<std::string> inputs;
    std::optional<std::string> target;
    bool answered;
  };
  // Inputs at the top level are a fallback for a request without any. A null target is treated
  // like a missing one. The AMBIGUOUS case carries an answer object and still must not count as
  // answered.
  const std::vector<Case> cases = {
      {"inputs from the top level when the request has none",
       R"({"capability":"ar1_forecast","inputs":{"x":58},"request":{"target":"forecast"},"answer":{}})", {"x"},
       "forecast", true},
      {"no inputs object at all, a target that is not text", R"({"capability":"ar1_forecast","request":{"target":null}})",
       {}, std::nullopt, false},
      {"AMBIGUOUS is never answered", R"({"capability":"ar1_forecast","outcome":"AMBIGUOUS","answer":{}})", {},
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    const AskResult result = read_ask_answer(json(c.answer), "zzqx wvvk");
    const Read* read = std::get_if<Read>(&result);
    ASSERT_NE(read, nullptr) << c.what;
    std::vector<std::string> names;
    for (const ReadInput& input : read->inputs) names.push_back(input.name);
    EXPECT_EQ(names, c.inputs) << c.what;
    EXPECT_EQ(read->target, c.target) << c.what;
    EXPECT_EQ(read->answered, c.answered) << c.what;
    EXPECT_EQ(read->hit.score, 0.0f) << c.what << ": the key is not among the search hits";
    EXPECT_TRUE(read->outcome.empty() || read->outcome == "AMBIGUOUS") << c.what;
  }
}

TEST(SearchAsk, NothingRecognised) {
  // The entry with the number 2 is skipped, which leaves seven, and the first six are kept. The
  // repeated a1 stays here, unlike in the alternatives of a recognised capability.
  const char* eight_alternatives =
      R"([{"capability":"a1"},{"capability":"a1"},{"capability":2},{"capability":"a3"},{"capability":"a4"},
          {"capability":"a5"},{"capability":"a6"},{"capability":"a7"}])";
  struct Case {
    const char* what;
    std::string answer;
    std::string message;
    std::vector<std::string> closest;
  };
  // The reader's own message is passed on for AMBIGUOUS and INVALID_INPUT. An empty message, or
  // one under OUT_OF_SCOPE, is replaced by kNoModelReads.
  const std::vector<Case> cases = {
      {"AMBIGUOUS shows the reader's message and its first six alternatives",
       R"({"capability":null,"outcome":"AMBIGUOUS","message":"Which one?","alternatives":)" +
           std::string(eight_alternatives) + "}",
       "Which one?", {"a1", "a1", "a3", "a4", "a5", "a6"}},
      {"AMBIGUOUS without a message", R"({"outcome":"AMBIGUOUS","message":"","alternatives":[{"capability":"b"}]})",
       std::string(kNoModelReads), {"b"}},
      {"INVALID_INPUT shows the reader's sentence",
       R"({"capability":null,"outcome":"INVALID_INPUT","message":"The question is longer than 2000 characters."})",
       "The question is longer than 2000 characters.", {}},
      {"another outcome's message is not shown",
       R"({"outcome":"OUT_OF_SCOPE","message":"No capability","alternatives":[{"capability":"b"}]})",
       std::string(kNoModelReads), {"b"}},
  };
  for (const Case& c : cases) {
    const AskResult result = read_ask_answer(json(c.answer), "question");
    const NotRead* not_read = std::get_if<NotRead>(&result);
    ASSERT_NE(not_read, nullptr) << c.what;
    EXPECT_EQ(not_read->message, c.message) << c.what;
    EXPECT_EQ(keys_of(not_read->closest), c.closest) << c.what;
  }
}

TEST(SearchAsk, WithoutAlternativesTheClosestCapabilitiesAreSearched) {
  const AskResult result = read_ask_answer(json(R"({"outcome":"UNRECOGNIZED_FORMAT","message":"m"})"), "AR(1) forecast");
  const NotRead* not_read = std::get_if<NotRead>(&result);
  ASSERT_NE(not_read, nullptr);
  EXPECT_EQ(not_read->message, kNoModelReads);
  // The fallback is the ordinary search for the question with a limit of 6, so keys and order have
  // to match it exactly.
  EXPECT_EQ(keys_of(not_read->closest), keys_of(search_with_cache("AR(1) forecast", 6)));
  EXPECT_EQ(not_read->closest.size(), 6u);
}

TEST(SearchAsk, QuestionsThroughTheReader) {
  // Blanks include the ideographic space U+3000. Such a question gets its own prompt and no
  // suggestions.
  for (const char* blank : {"", "  \t\u3000 "}) {
    const AskResult result = ask_question(blank);
    const NotRead* not_read = std::get_if<NotRead>(&result);
    ASSERT_NE(not_read, nullptr);
    EXPECT_EQ(not_read->message, kTypeAQuestion);
    EXPECT_TRUE(not_read->closest.empty());
  }

  // The blanks in front and the line break behind must not change how the question is read.
  const AskResult worked = ask_question(std::string("  ") + kWorkedQuestion + "\n");
  const Read* read = std::get_if<Read>(&worked);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->hit.key, "ar1_forecast");
  EXPECT_EQ(read->outcome, "SOLVED");
  EXPECT_TRUE(read->answered);
  std::vector<std::string> texts;
  for (const ReadInput& input : read->inputs) texts.push_back(input.name + "=" + input.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"h=3", "mu=50", "phi=0.7", "x=58"}));

  const AskResult weather = ask_question("What is the weather tomorrow?");
  const NotRead* not_read = std::get_if<NotRead>(&weather);
  ASSERT_NE(not_read, nullptr);
  EXPECT_EQ(not_read->message, kNoModelReads);

  // A question past the reader's length shows the reader's own sentence.
  const AskResult long_question = ask_question(std::string(kWorkedQuestion) + std::string(2000, ' ') + "x");
  // The 2000 spaces stand before a final x, so trimming the ends cannot bring the question back
  // under the limit.
  not_read = std::get_if<NotRead>(&long_question);
  ASSERT_NE(not_read, nullptr);
  EXPECT_EQ(not_read->message, "The question is longer than 2000 characters.");
}

TEST(SearchAsk, TheQuestionBoxHintIsAQuestionTheReaderComputes) {
  // Ties the hint to the example, so the question solved below is the very one that the box
  // suggests.
  EXPECT_TRUE(kQuestionHint.ends_with(kExampleQuestion));
  const AskResult result = ask_question(kExampleQuestion);
  const Read* read = std::get_if<Read>(&result);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->outcome, "SOLVED");
  EXPECT_TRUE(read->answered);
}

TEST(SearchAsk, OtherReadingsLeaveOutTheOpenCapability) {
  // Built by hand with the same key under two models, to show that the open capability is matched
  // by model and key together.
  Read read;
  read.hit = make_search_hit("time_series", "ar1_forecast", "", "", 1.0f);
  read.alternatives = {make_search_hit("time_series", "ar_forecast", "", "", 0),
                       make_search_hit("other", "ar1_forecast", "", "", 0)};
  // The hit itself is left out because both model and key match. The alternative with the same key
  // stays, since its model is other.
  EXPECT_EQ(keys_of(other_readings(read, "time_series", "ar1_forecast")),
            (std::vector<std::string>{"ar_forecast", "ar1_forecast"}));
  EXPECT_EQ(other_readings(read, "time_series", "ar1_forecast")[1].model_id, "other");
  EXPECT_EQ(keys_of(other_readings(read, "time_series", "ar_forecast")),
            (std::vector<std::string>{"ar1_forecast", "ar1_forecast"}));
  // No reading matches x, so the hit and both alternatives remain: 1 + 2 = 3.
  EXPECT_EQ(other_readings(read, "time_series", "x").size(), 3u);
}

}  // namespace
}  // namespace qorven
