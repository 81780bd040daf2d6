// The question pipeline over a fixture pack: the documented-form road, its
// ambiguity rules, and the query words of the word road.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ask/pipeline.h"
#include "json.h"

namespace {

using nuvo::Json;

// The forms come in pairs of one wording. The Shift pair differs in value and outcome, the Move
// pair solves through two capabilities, and the Odd pair names no capability but has two outcomes.
nuvo::Model fixture() {
  nuvo::Model model;
  model.model = "fixture";
  for (const char* key : {"k1", "k2"}) {
    nuvo::Procedure p;
    p.key = key;
    p.name = std::string("Capability ") + key;
    model.procedures.push_back(p);
  }
  for (const char* form : {
           R"({"q": "Shift 3 now.", "outcome": "SOLVED", "key": "k1", "inputs": {"h": 3}})",
           R"({"q": "Shift 9 now.", "outcome": "INVALID_INPUT"})",
           R"({"q": "Move 2 there", "outcome": "SOLVED", "key": "k1", "inputs": {"h": 2}})",
           R"({"q": "Move 2 there", "outcome": "SOLVED", "key": "k2", "inputs": {"g": 2}})",
           R"({"q": "Odd 4 thing", "outcome": "INVALID_INPUT"})",
           R"({"q": "Odd 4 thing", "outcome": "NEEDS_INPUT"})",
       }) {
    model.forms.push_back(*nuvo::parse_json(form));
  }
  return model;
}

// Gives the member as JSON text, so expected strings carry their own quotes. A missing member
// reads as the bare word absent, which differs from a member that is present and null.
std::string member(const Json& answer, const char* key) {
  const Json* value = answer.find(key);
  return value == nullptr ? "absent" : nuvo::json_text(*value);
}

TEST(AskPipeline, DocumentedForms) {
  static const nuvo::Model model = fixture();
  // A documented question typed with another value reads through its form.
  const Json shifted = nuvo::ask(model, "Please shift 5 now?");
  EXPECT_EQ(member(shifted, "capability"), R"("k1")");
  EXPECT_EQ(member(shifted, "inputs"), R"({"h":5})");
  EXPECT_EQ(member(shifted, "reading"), R"("form")");
  // Typed as documented, the refused variant keeps its documented outcome.
  const Json refused = nuvo::ask(model, "Shift 9 now.");
  // The whole answer is compared as text, so the order of its members is pinned along with their
  // values.
  EXPECT_EQ(nuvo::json_text(refused),
            R"({"outcome":"INVALID_INPUT","capability":null,"inputs":{},"target":null,)"
            R"("message":"This documented question is not answered by the package: see the capability's guide for )"
            R"(what it computes.","reading":"form"})");
  // Documented questions of two capabilities.
  const Json both = nuvo::ask(model, "Move 2 there");
  EXPECT_EQ(member(both, "outcome"), R"("AMBIGUOUS")");
  EXPECT_EQ(member(both, "message"),
            R"("This question matches documented questions of different capabilities, or reads its values )"
            R"(differently: choose one.")");
  EXPECT_EQ(member(both, "alternatives"),
            R"([{"capability":"k1","name":"Capability k1"},{"capability":"k2","name":"Capability k2"}])");
  EXPECT_EQ(member(both, "reading"), R"("form")");
  // Key-less documented questions of different outcomes.
  EXPECT_EQ(member(nuvo::ask(model, "Odd 4 thing"), "alternatives"), "[]");
}

TEST(AskPipeline, NoWordScores) {
  static const nuvo::Model model = fixture();
  // Once the stop words and the number are set aside, no word is left to score a capability with,
  // and the question ends as unrecognized.
  EXPECT_EQ(member(nuvo::ask(model, "what is the 4?"), "outcome"), R"("UNRECOGNIZED_FORMAT")");
}

TEST(QueryWords, NewWordsOnlyUpToSixty) {
  // "lags", "lag" and "Lag" all reduce to "lag" and count once. Stop words, "what's" and the
  // number 3 yield nothing, and "trend-line" stays one word with its hyphen.
  const auto tokens = nuvo::tokenize_question("The lags, lag and Lag of what's the trend-line 3");
  std::vector<std::string> words;
  for (const auto& group : nuvo::query_words(tokens)) {
    // Each group must hold exactly one word; the assertion also stops the test before group[0] is
    // read from an empty group.
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group[0].weight, 1.0f);
    words.push_back(group[0].text);
  }
  EXPECT_EQ(words, (std::vector<std::string>{"lag", "trend-line"}));
  std::string many;
  // The words w0 to w69 are all distinct, so the drop from 70 to 60 comes from the limit and not
  // from removing duplicates.
  for (int i = 0; i < 70; ++i) many += "w" + std::to_string(i) + " ";
  EXPECT_EQ(nuvo::query_words(nuvo::tokenize_question(many)).size(), 60u);
}

}  // namespace
