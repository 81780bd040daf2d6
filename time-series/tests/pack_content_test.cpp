// The embedded model pack: its shape and counts, and the documented questions
// whose wording and outcome are fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "json.h"
#include "lib.h"

namespace time_series {
namespace {

using nuvo::Json;

const nuvo::Model& pack() { return model(); }

std::string text_of(const Json* j) { return j != nullptr && j->is_string() ? j->as_string() : ""; }

TEST(PackContent, ProceduresTopicsAndInputs) {
  const auto& procedures = pack().procedures;
  ASSERT_EQ(procedures.size(), 77u);
  EXPECT_TRUE(std::is_sorted(procedures.begin(), procedures.end(),
                             [](const auto& a, const auto& b) { return a.key < b.key; }));

  std::map<std::string, int> topics;
  std::map<std::string, int> types;
  int required = 0, optional = 0, outputs = 0;
  std::multiset<std::vector<std::string>> choice_sets;
  for (const auto& p : procedures) {
    ++topics[p.topic];
    EXPECT_TRUE(p.native) << p.key;
    EXPECT_TRUE(std::any_of(p.outputs.begin(), p.outputs.end(),
                            [&](const auto& o) { return o.symbol == p.primary; }))
        << p.key << ": primary " << p.primary;
    outputs += static_cast<int>(p.outputs.size());
    for (const auto& in : p.inputs) {
      ++types[in.type];
      (in.required ? required : optional) += 1;
      const std::string where = p.key + "." + in.symbol;
      if (in.type == "integer") {
        EXPECT_TRUE(in.min.has_value()) << where;
      } else if (in.type == "vector") {
        EXPECT_TRUE(in.min_length.has_value()) << where;
      } else if (in.type == "number") {
        EXPECT_FALSE(in.min || in.max) << where;
      } else if (in.type == "choice") {
        choice_sets.insert(in.choices);
      }
    }
  }
  const std::map<std::string, int> expected_topics{
      {"ARMA theory", 13}, {"exponential smoothing", 8}, {"ARIMA models", 7},
      {"trend fitting", 7}, {"Kalman filtering", 7}, {"forecast accuracy", 7},
      {"autocorrelation", 6}, {"change points", 5}, {"moving averages", 4},
      {"classical decomposition", 4}, {"stationarity tests", 3},
      {"transformations and growth", 2}, {"cross-correlation", 2},
      {"interpolation of missing values", 2}};
  EXPECT_EQ(topics, expected_topics);
  EXPECT_EQ(types, (std::map<std::string, int>{{"vector", 85}, {"number", 78}, {"integer", 54}, {"choice", 3}}));
  EXPECT_EQ(required, 179);
  EXPECT_EQ(optional, 41);
  EXPECT_EQ(outputs, 217);
  EXPECT_EQ(choice_sets, (std::multiset<std::vector<std::string>>{
                             {"c", "ct", "n"}, {"c", "ct", "n"}, {"c", "ct"}}));
}

TEST(PackContent, FormsFollowTheQuestionsOneToOne) {
  const auto& forms = pack().forms;
  std::size_t next = 0;
  for (const auto& p : pack().procedures) {
    EXPECT_GE(p.questions.size(), 2u) << p.key;
    EXPECT_LE(p.questions.size(), 5u) << p.key;
    int solved = 0;
    for (const auto& q : p.questions) {
      ASSERT_LT(next, forms.size());
      const Json& form = forms[next++];
      EXPECT_EQ(text_of(form.find("q")), q) << p.key;
      if (text_of(form.find("outcome")) == "SOLVED") {
        ++solved;
        EXPECT_EQ(text_of(form.find("key")), p.key) << q;
        EXPECT_TRUE(form.find("inputs") && form.find("inputs")->is_object()) << q;
        EXPECT_TRUE(form.find("checks") && form.find("checks")->is_array()) << q;
      }
    }
    EXPECT_GE(solved, 1) << p.key;
    EXPECT_LE(solved, 4) << p.key;
  }
  EXPECT_EQ(next, forms.size());

  std::map<std::string, int> outcomes;
  for (const Json& form : forms) ++outcomes[text_of(form.find("outcome"))];
  EXPECT_EQ(outcomes, (std::map<std::string, int>{
                          {"SOLVED", 161}, {"INVALID_INPUT", 41}, {"NEEDS_INPUT", 36}, {"OUT_OF_SCOPE", 3}}));
}

// Documented questions whose exact wording and outcome the model fixes.
TEST(PackContent, FixedDocumentedQuestionsAreInThePack) {
  std::ifstream in(std::string(TIME_SERIES_TEST_DATA) + "/documented_questions.json");
  std::stringstream text;
  text << in.rdbuf();
  const auto fixed = nuvo::parse_json(text.str());
  ASSERT_TRUE(fixed.has_value());
  std::map<std::string, std::string> outcome_of;
  for (const Json& form : pack().forms) outcome_of[text_of(form.find("q"))] = text_of(form.find("outcome"));
  ASSERT_GT(fixed->items().size(), 100u);
  for (const Json& row : fixed->items()) {
    const std::string q = text_of(row.find("q"));
    ASSERT_TRUE(outcome_of.contains(q)) << "missing: " << q;
    EXPECT_EQ(outcome_of[q], text_of(row.find("outcome"))) << q;
  }
}

}  // namespace
}  // namespace time_series
