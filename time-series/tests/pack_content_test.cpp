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

// Holds the pack's content to fixed numbers and wording, so a deliberate change to the pack has to
// be made here too. The first test tallies procedures, topics and inputs; the second walks the
// procedures' questions and the flat list of forms side by side, so both must keep the same order;
// the third finds forms by question text and compares them with a data file. The helpers read JSON
// members that may be absent, so that a gap shows as a failed comparison with the question beside
// it.
const nuvo::Model& pack() { return model(); }

// An absent member and one that is not a string both read as the empty text.
std::string text_of(const Json* j) { return j != nullptr && j->is_string() ? j->as_string() : ""; }

TEST(PackContent, ProceduresTopicsAndInputs) {
  const auto& procedures = pack().procedures;
  ASSERT_EQ(procedures.size(), 77u);
  EXPECT_TRUE(std::is_sorted(procedures.begin(), procedures.end(),
                             [](const auto& a, const auto& b) { return a.key < b.key; }));

  std::map<std::string, int> topics;
  std::map<std::string, int> types;
  int required = 0, optional = 0, outputs = 0, max_lengths = 0, maxima = 0;
  // A multiset, because two inputs offer the same choices and a set would merge them.
  std::multiset<std::vector<std::string>> choice_sets;
  for (const auto& p : procedures) {
    ++topics[p.topic];
    EXPECT_TRUE(p.native) << p.key;
    // The primary output must be one the procedure declares.
    EXPECT_TRUE(std::any_of(p.outputs.begin(), p.outputs.end(),
                            [&](const auto& o) { return o.symbol == p.primary; }))
        << p.key << ": primary " << p.primary;
    outputs += static_cast<int>(p.outputs.size());
    for (const auto& in : p.inputs) {
      // Counted before the branches below, so a type none of them knows still appears in the tally
      // and fails the comparison with the four expected.
      ++types[in.type];
      (in.required ? required : optional) += 1;
      const std::string where = p.key + "." + in.symbol;
      if (in.type == "integer") {
        // A minimum is required of an integer input, while a maximum is optional and only counted;
        // vector lengths follow the same rule.
        EXPECT_TRUE(in.min.has_value()) << where;
        maxima += in.max ? 1 : 0;
      } else if (in.type == "vector") {
        EXPECT_TRUE(in.min_length.has_value()) << where;
        max_lengths += in.max_length ? 1 : 0;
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
  // The four types add up to 220 inputs, the same as the 179 required and 41 optional below.
  EXPECT_EQ(types, (std::map<std::string, int>{{"vector", 85}, {"number", 78}, {"integer", 54}, {"choice", 3}}));
  EXPECT_EQ(required, 179);
  EXPECT_EQ(optional, 41);
  EXPECT_EQ(outputs, 217);
  EXPECT_EQ(max_lengths, 15);
  EXPECT_EQ(maxima, 5);
  EXPECT_EQ(choice_sets, (std::multiset<std::vector<std::string>>{
                             {"c", "ct", "n"}, {"c", "ct", "n"}, {"c", "ct"}}));
}

// How many inputs a check reads differently from its form (an input missing
// on either side counts as changed).
std::size_t changed_inputs(const Json& form_inputs, const Json& check) {
  const Json* read = check.find("inputs");
  // One more than the form has inputs, so for a form with any inputs this is at least 2, past the
  // single change the caller allows.
  if (read == nullptr || !read->is_object()) return form_inputs.members().size() + 1;
  // The union of both sides' names, so an input present in only one is visited too, and one in
  // both is counted once.
  std::set<std::string> names;
  for (const nuvo::JsonMember& m : form_inputs.members()) names.insert(m.key);
  for (const nuvo::JsonMember& m : read->members()) names.insert(m.key);
  return static_cast<std::size_t>(std::ranges::count_if(names, [&](const std::string& name) {
    const Json* a = form_inputs.find(name);
    const Json* b = read->find(name);
    // Compared as JSON text, so the string "3" and the number 3 differ. A form with x and h
    // against a check with the same x and no h gives 1.
    return a == nullptr || b == nullptr || nuvo::json_text(*a) != nuvo::json_text(*b);
  }));
}

TEST(PackContent, FormsFollowTheQuestionsOneToOne) {
  const auto& forms = pack().forms;
  // Runs on across procedures and is not reset: the forms are one list, in the order of the
  // procedures and of the questions within each.
  std::size_t next = 0;
  for (const auto& p : pack().procedures) {
    EXPECT_GE(p.questions.size(), 2u) << p.key;
    EXPECT_LE(p.questions.size(), 5u) << p.key;
    int solved = 0;
    for (const auto& q : p.questions) {
      ASSERT_LT(next, forms.size());
      const Json& form = forms[next++];
      EXPECT_EQ(text_of(form.find("q")), q) << p.key;
      // A form that is not solved holds nothing else to compare, so the key, inputs and checks are
      // looked up only past this branch.
      if (text_of(form.find("outcome")) != "SOLVED") {
        EXPECT_EQ(form.members().size(), 2u) << q << ": only the question and its outcome";
        continue;
      }
      ++solved;
      EXPECT_EQ(text_of(form.find("key")), p.key) << q;
      const Json* inputs = form.find("inputs");
      const Json* checks = form.find("checks");
      ASSERT_TRUE(inputs && inputs->is_object()) << q;
      ASSERT_TRUE(checks && checks->is_array()) << q;
      EXPECT_LE(checks->items().size(), 12u) << q;
      // Each variant may change one input at most, so its answer can be set against the form's
      // with a single cause for the difference.
      for (const Json& check : checks->items())
        EXPECT_LE(changed_inputs(*inputs, check), 1u) << q << " / " << text_of(check.find("q"));
    }
    EXPECT_GE(solved, 1) << p.key;
    EXPECT_LE(solved, 4) << p.key;
  }
  // Catches forms left over after the last question, which the loop would not reach.
  EXPECT_EQ(next, forms.size());

  std::map<std::string, int> outcomes;
  for (const Json& form : forms) ++outcomes[text_of(form.find("outcome"))];
  EXPECT_EQ(outcomes, (std::map<std::string, int>{
                          {"SOLVED", 161}, {"INVALID_INPUT", 41}, {"NEEDS_INPUT", 36}, {"OUT_OF_SCOPE", 3}}));
}

// Whether a form's input holds the stated value: the same text for a list or a
// choice, the same number for a number.
bool same_input(const Json* form_value, const Json& stated) {
  if (form_value == nullptr) return false;
  // Text must match character for character: "1, 2" and "1,2" count as different.
  if (stated.is_string()) return form_value->is_string() && form_value->as_string() == stated.as_string();
  // Numbers compare by value, so 3 and 3.0 are the same input.
  return form_value->is_number() && form_value->number_as_double() == stated.number_as_double();
}

// Documented questions whose exact wording and outcome the model fixes, with
// the inputs their forms must read where those are fixed too.
TEST(PackContent, FixedDocumentedQuestionsAreInThePack) {
  // A file that cannot be opened leaves the text empty, which is not JSON, so the assertion after
  // the parse ends the test.
  std::ifstream in(std::string(TIME_SERIES_TEST_DATA) + "/documented_questions.json");
  std::stringstream text;
  text << in.rdbuf();
  const auto fixed = nuvo::parse_json(text.str());
  ASSERT_TRUE(fixed.has_value());
  std::map<std::string, const Json*> form_of;
  // The pointers refer into the pack's own forms, which the reference from pack() keeps in place;
  // a copied list would leave them dangling.
  for (const Json& form : pack().forms) form_of[text_of(form.find("q"))] = &form;
  // Keeps a file cut short from passing with few rows compared.
  ASSERT_GT(fixed->items().size(), 100u);
  for (const Json& row : fixed->items()) {
    const std::string q = text_of(row.find("q"));
    ASSERT_TRUE(form_of.contains(q)) << "missing: " << q;
    const Json& form = *form_of[q];
    EXPECT_EQ(text_of(form.find("outcome")), text_of(row.find("outcome"))) << q;
    const Json* stated = row.find("inputs");
    // A row without inputs fixes only the wording and the outcome.
    if (stated == nullptr) continue;
    const Json* inputs = form.find("inputs");
    ASSERT_TRUE(inputs != nullptr && inputs->is_object()) << q;
    // Only the stated inputs are compared; the form may hold others.
    for (const nuvo::JsonMember& input : stated->members())
      EXPECT_TRUE(same_input(inputs->find(input.key), input.value))
          << q << ": " << input.key << " should read as " << nuvo::json_text(input.value);
  }
}

}  // namespace
}  // namespace time_series
