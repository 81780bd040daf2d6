/*
 * Checks how build_capability_form turns a capability key into input rows and, for a formula, a
 * target to solve for. The first two tests look keys up in the application's own models; the
 * others pass a small model and a display index parsed from kSmallIndex, so that each fallback can
 * be reached by itself. The two fixtures are joined by capability key and by symbol, so renaming
 * either on one side changes which case a test reaches.
 */
#include "compute/form_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data.h"
#include "pack/model.h"

namespace qorven {
namespace {

// One text and one unit stand for two fields each: a new form starts filled with its example, so
// the current and the example values must agree.
struct RowCase {
  std::string name, label, type, text, unit;
  bool required;
};

TEST(CapabilityForm, WorkedExampleOfAr1Forecast) {
  const std::optional<CapabilityForm> form = build_capability_form("ar1_forecast");
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->key, "ar1_forecast");
  EXPECT_EQ(form->model_id, "time_series");
  // This capability has a fixed result, so there is no target to choose, unlike the formula forms
  // below.
  EXPECT_FALSE(form->target.has_value());
  EXPECT_FALSE(form->example_target.has_value());
  EXPECT_FALSE(form->choose_target);
  const std::vector<RowCase> expected = {
      {"x", "the last observed value x_n", "number", "58", "1", true},
      {"phi", "AR coefficient, |phi| < 1", "number", "0.7", "1", true},
      {"mu", "the process mean", "number", "50", "1", true},
      {"h", "forecast horizon (default 1)", "integer", "3", "1", false},
      {"sigma2", "innovation variance (for the interval)", "number", "", "1", false},
  };
  // Stops the test on a mismatch, since the loop indexes form->rows by the expected positions.
  ASSERT_EQ(form->rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const FormRow& row = form->rows[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(row.name, expected[i].name);
    EXPECT_EQ(row.label, expected[i].label);
    EXPECT_EQ(row.type, expected[i].type);
    EXPECT_EQ(row.text, expected[i].text);
    EXPECT_EQ(row.example_text, expected[i].text);
    EXPECT_EQ(row.unit, expected[i].unit);
    EXPECT_EQ(row.example_unit, expected[i].unit);
    EXPECT_EQ(row.unit_hint, "1");
    EXPECT_TRUE(row.choices.empty());
    EXPECT_EQ(row.required, expected[i].required);
  }
}

TEST(CapabilityForm, ChoiceRowAndUnknownKey) {
  const std::optional<CapabilityForm> kpss = build_capability_form("kpss_test");
  ASSERT_TRUE(kpss.has_value());
  // Found by name, so the check does not depend on the order of the rows.
  const auto row = std::ranges::find(kpss->rows, "regression", &FormRow::name);
  ASSERT_NE(row, kpss->rows.end());
  EXPECT_EQ(row->type, "choice");
  EXPECT_EQ(row->choices, (std::vector<std::string>{"c", "ct"}));
  EXPECT_EQ(row->text, "c");

  // An unknown key gives no form at all, which differs from a known capability without inputs:
  // that one gives a form with no rows.
  EXPECT_FALSE(build_capability_form("no_such_capability").has_value());
  EXPECT_FALSE(build_capability_form("").has_value());
}

// A model with a kind that has a unit, procedures and formula capabilities,
// beside a display index with examples and targets.
nuvo::Model small_model() {
  nuvo::Model model;
  // Only these two kinds have a unit. The kinds "no_such_kind" and "speed_of_walk" used below are
  // absent from the table, which leaves their rows with an empty unit hint.
  model.kinds["number"] = nuvo::QuantityKind{"number", "1", {}, false};
  model.kinds["length"] = nuvo::QuantityKind{"length", "m", {}, false};

  nuvo::Procedure bare;
  bare.key = "bare";
  model.procedures.push_back(bare);

  nuvo::Procedure walk;
  walk.key = "walk";
  nuvo::InputSpec distance;
  distance.symbol = "d";
  distance.kind = "length";
  distance.meaning = "distance walked";
  nuvo::InputSpec odd;
  odd.symbol = "q";
  odd.kind = "no_such_kind";
  odd.required = false;
  walk.inputs = {distance, odd};
  model.procedures.push_back(walk);

  // The four relations differ only in their key, so any difference in target comes from the
  // display index.
  for (const char* key : {"speed", "speed_untargeted", "speed_unindexed", "walk_twice"}) {
    nuvo::Relation relation;
    relation.key = key;
    relation.lhs = "v";
    nuvo::Quantity v;
    v.symbol = "v";
    // With no desc set, the row's label is made from the kind: "speed_of_walk" becomes "speed of
    // walk".
    v.kind = "speed_of_walk";
    nuvo::Quantity t;
    t.symbol = "t";
    t.kind = "number";
    t.desc = "time taken";
    // Having a default, even one with nothing filled in, makes the input optional; v has none and
    // stays required.
    t.default_ = nuvo::QuantityDefault{};
    relation.symbols = {v, t};
    model.relations.push_back(relation);
  }
  model.procedures.push_back(walk);
  // With the key in both lists, the relation must win: the form has rows v and t and a target, not
  // the procedure's d and q.
  model.procedures.back().key = "walk_twice";  // also a formula capability
  return model;
}

// Each example is a pair of text and unit. The target "w" names no quantity of its relation, and
// "speed_unindexed" and "walk_twice" have no entry, so these three fall back to the relation's
// lhs, "v".
constexpr std::string_view kSmallIndex = R"({
  "id": "time_series", "display": "Small",
  "caps": {
    "walk": {"name": "Walk", "example": {"d": ["5", "km"], "q": ["2", ""], "zz": ["9", ""]}},
    "speed": {"name": "Speed", "target": "t", "example": {"t": ["4", ""]}},
    "speed_untargeted": {"name": "Speed", "target": "w"}
  }
})";

TEST(CapabilityForm, ProcedureRowsFromDeclarationsAndExample) {
  const nuvo::Model model = small_model();
  const auto index = read_model_data(kSmallIndex);
  ASSERT_TRUE(index.has_value()) << index.error();

  const auto bare = build_capability_form(model, *index, "bare");
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->rows.empty());

  const auto walk = build_capability_form(model, *index, "walk");
  ASSERT_TRUE(walk.has_value());
  ASSERT_EQ(walk->rows.size(), 2u);  // the example of "zz" names no input
  const FormRow& d = walk->rows[0];
  EXPECT_EQ(d.type, "number");  // an empty type text
  EXPECT_EQ(d.unit_hint, "m");
  EXPECT_EQ(d.text, "5");
  // The example's unit replaces the kind's "m" as the row's unit, while the hint above still shows
  // "m".
  EXPECT_EQ(d.unit, "km");
  EXPECT_EQ(d.example_unit, "km");
  const FormRow& q = walk->rows[1];
  EXPECT_EQ(q.unit_hint, "");  // a kind the table lacks
  EXPECT_EQ(q.unit, "");
  EXPECT_FALSE(q.required);
}

TEST(CapabilityForm, FormulaRowsAndTarget) {
  const nuvo::Model model = small_model();
  const auto index = read_model_data(kSmallIndex);
  ASSERT_TRUE(index.has_value()) << index.error();

  struct Case {
    std::string key;
    std::string target;
  };
  // The display index's target when it names a quantity, else the relation's.
  for (const Case& c : std::vector<Case>{{"speed", "t"}, {"speed_untargeted", "v"}, {"speed_unindexed", "v"},
                                         {"walk_twice", "v"}}) {
    SCOPED_TRACE(c.key);
    const auto form = build_capability_form(model, *index, c.key);
    ASSERT_TRUE(form.has_value());
    EXPECT_TRUE(form->choose_target);
    EXPECT_EQ(form->target, c.target);
    EXPECT_EQ(form->example_target, c.target);
    ASSERT_EQ(form->rows.size(), 2u);
    EXPECT_EQ(form->rows[0].label, "speed of walk");
    EXPECT_TRUE(form->rows[0].required);
    EXPECT_EQ(form->rows[0].unit_hint, "");
    EXPECT_EQ(form->rows[1].label, "time taken");
    EXPECT_FALSE(form->rows[1].required);
    EXPECT_EQ(form->rows[1].type, "number");
    // For "speed" the example gives t an empty unit, and the row then takes "1" from the kind
    // "number".
    EXPECT_EQ(form->rows[1].unit, "1");
  }
  // Read without a check because the loop has already asserted that "speed" has a form with two
  // rows.
  EXPECT_EQ(build_capability_form(model, *index, "speed")->rows[1].text, "4");

  // Without a display index every row starts empty, with the kind's unit.
  const auto empty = build_capability_form(model, ModelData{}, "walk");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->rows[0].text, "");
  // The same row starts with "km" when the index supplies its example.
  EXPECT_EQ(empty->rows[0].unit, "m");
}

}  // namespace
}  // namespace qorven
