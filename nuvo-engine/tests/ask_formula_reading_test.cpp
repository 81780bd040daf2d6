// Questions about formula capabilities, asked of a test pack with relations
// (units, defaults, situations, sign rules, several forms of one relation), a
// terms table, labels and one procedure that computes what a relation does.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ask/apply_terms.h"
#include "ask/index.h"
#include "ask/pipeline.h"
#include "ask/ranking.h"
#include "ask/read_capability.h"
#include "ask/search.h"
#include "engine/answer.h"
#include "engine/solve.h"
#include "golden.h"
#include "json.h"
#include "pack/load_pack.h"
#include "py/lookup.h"

namespace nuvo {
namespace {

Model load_formula_pack() {
  auto loaded = load_pack(testing::read_test_data("ask/formula_pack.json"));
  if (!loaded) ADD_FAILURE() << loaded.error();
  return loaded ? std::move(*loaded) : Model{};
}

// The question index caches by model address: every model stays alive.
const Model& formula_pack() {
  static const Model model = load_formula_pack();
  return model;
}

// A changed copy of the pack, kept alive.
Model& pack_copy() {
  static std::vector<Model*> models;
  models.push_back(new Model(formula_pack()));
  return *models.back();
}

// The pack with another terms table.
const Model& with_terms(std::string_view terms) {
  Model& model = pack_copy();
  model.terms = *parse_json(terms);
  return model;
}

// The pack with another kind for the height of the potential energy.
const Model& with_height_kind(const std::string& kind) {
  Model& model = pack_copy();
  for (Relation& relation : model.relations)
    for (Quantity& quantity : relation.symbols)
      if (quantity.symbol == "h") quantity.kind = kind;
  return model;
}

std::string member(const Json& object, std::string_view key) {
  const Json* value = object.find(key);
  return value == nullptr ? "absent" : json_text(*value);
}

// The formula reader's readings and notes for a question, over its own hits.
TermsReading read_terms(const Model& model, std::string_view question) {
  const std::vector<QuestionToken> tokens = tokenize_question(question);
  const auto index = ask_index(model);
  return apply_terms(model, *index, tokens, score_capabilities(*index, query_words(tokens)));
}

std::string inputs_text(const Candidate& candidate) {
  std::string text;
  for (const NamedInput& input : candidate.inputs) text += input.name + "=" + input.value.as_text() + ";";
  return text;
}

TEST(AskFormula, DocumentedFormReadsOtherValues) {
  const Json answer = ask(formula_pack(), "What is the kinetic energy of a 5 kg ball moving at 4 m/s?");
  EXPECT_EQ(member(answer, "reading"), R"("form")");
  EXPECT_EQ(member(answer, "capability"), R"("kinetic_energy")");
  EXPECT_EQ(member(answer, "inputs"), R"({"m":"5 kg","v":"4 m/s"})");
  EXPECT_EQ(member(answer, "target"), R"("E")");
  EXPECT_EQ(member(*answer.find("answer"), "value"), "40.0");
}

TEST(AskFormula, WordRoadPlacesValuesAndFindsTheAskedQuantity) {
  const struct {
    std::string_view question;
    std::string_view capability;
    std::string_view inputs;
    std::string_view target;
    std::string_view value;
  } cases[] = {
      // "how" heads the asked words; each unit tells its input.
      {"How much kinetic energy does a 2 kg ball have at 3 m/s?", "kinetic_energy", R"({"m":"2 kg","v":"3 m/s"})",
       "E", "9.0"},
      // A quantity other than the relation's left-hand side is asked for.
      {"What is the mass of a ball with 9 J of kinetic energy at 3 m/s?", "kinetic_energy",
       R"({"E":"9 J","v":"3 m/s"})", "m", "2.0"},
      // The default of g stands; on the moon the terms table implies its value.
      {"What is the potential energy of a 3 kg rock 10 m above the ground?", "potential_energy",
       R"({"m":"3 kg","h":"10 m"})", "E", "294.3"},
      {"What is the potential energy of a 3 kg rock 10 m above the ground on the moon?", "potential_energy",
       R"({"m":"3 kg","g":"1.62 m/s^2","h":"10 m"})", "E", "48.6"},
      // The stated situation and a stated temperature satisfy the relation's
      // requirements; the two-word label names the final temperature.
      {"A stirred 2 kg pot of water at 293 K takes 8372 J of heat. What is its final temperature?", "heating",
       R"({"T1":"293 K","Q":"8372 J","m":"2 kg"})", "T2", "294.0"},
      // Two temperatures for two temperature inputs: the words around each decide.
      {"How much heat does a stirred 2 kg pot of water take from an initial 293 K to a final 294 K?", "heating",
       R"({"T2":"294 K","T1":"293 K","m":"2 kg"})", "Q", "8372.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Json answer = ask(formula_pack(), c.question);
    EXPECT_EQ(member(answer, "reading"), R"("reader")");
    EXPECT_EQ(member(answer, "capability"), "\"" + std::string(c.capability) + "\"");
    EXPECT_EQ(member(answer, "kind"), R"("formula")");
    EXPECT_EQ(member(answer, "inputs"), c.inputs);
    EXPECT_EQ(member(answer, "target"), "\"" + std::string(c.target) + "\"");
    EXPECT_EQ(member(answer, "outcome"), R"("SOLVED")");
    EXPECT_EQ(member(answer, "alternatives"), "absent");
    ASSERT_NE(answer.find("answer"), nullptr);
    EXPECT_EQ(member(*answer.find("answer"), "value"), c.value);
  }
}

TEST(AskFormula, UnreadWordingAndSituationsAreDoubts) {
  const struct {
    std::string_view question;
    std::string_view capability;
    std::string_view needs;
    std::string_view notes;
  } cases[] = {
      {"A 2 kg pot of water at 293 K takes 8372 J of heat. What is its final temperature?", "heating", "[]",
       "the situation 'well mixed' is not stated"},
      // An excluded default: oil is not water.
      {"A stirred 2 kg pot of oil at 293 K takes 8372 J of heat. What is its final temperature?", "heating",
       R"(["c"])", "it needs: c"},
      {"A stirred 2 kg pot of water at 293 K boils with 8372 J of heat. What is its final temperature?", "heating",
       "[]", "the wording sets which state a stated quantity belongs to"},
      // Notes of the wording reach the procedure's reading too, which ranks first.
      {"What is the kinetic energy per unit mass of a 2 kg ball at 3 m/s?", "ball_energy", "[]",
       "the question asks about 'kg', which this capability does not mention; "
       "the wording 'per unit' is not read by this reader"},
      // A one-word phrase of 6 bytes or more matches a word it begins.
      {"The speed decreased. A 2 kg ball moves at 3 m/s. What is its kinetic energy?", "ball_energy", "[]",
       "the wording 'decrease' is not read by this reader"},
      {"The drop refined. A 2 kg ball moves at 3 m/s. What is its kinetic energy?", "ball_energy", "[]",
       "the wording 'drop' is not read by this reader; the wording 'refine' is not read by this reader"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Json answer = ask(formula_pack(), c.question);
    EXPECT_EQ(member(answer, "capability"), "\"" + std::string(c.capability) + "\"");
    EXPECT_EQ(member(answer, "outcome"), R"("NEEDS_INPUT")");
    EXPECT_EQ(member(answer, "needs"), c.needs);
    const std::string name = capability_name_kind(formula_pack(), c.capability).name;
    EXPECT_EQ(answer.find("message")->as_string(),
              "This looks like " + name + ", but the question could not be read completely (" +
                  std::string(c.notes) + "). Check the inputs and solve it from the form.");
  }
}

TEST(AskFormula, CompleteFormulaReadingLeavesOnlyFormulaReadings) {
  const std::string_view question = "A 2 kg ball moves at 3 m/s. What is its kinetic energy?";
  // The procedure reads the question completely, and with a higher score...
  const Procedure& procedure = *find_capability(formula_pack().procedures, "ball_energy");
  const Candidate by_procedure =
      read_capability(*ask_index(formula_pack()), formula_pack(), procedure, tokenize_question(question));
  EXPECT_TRUE(by_procedure.complete());
  // ...but a complete formula reading leaves it out of the running: no rival.
  const Json answer = ask(formula_pack(), question);
  EXPECT_EQ(member(answer, "capability"), R"("kinetic_energy")");
  EXPECT_EQ(member(answer, "outcome"), R"("SOLVED")");
  EXPECT_EQ(member(answer, "alternatives"), "absent");

  const struct {
    std::string_view question;
    std::string_view capability;
    std::string_view outcome;
  } cases[] = {
      // The relation excludes the situation: the procedure answers.
      {"A 2 kg ball moves at 3 m/s near light speed. What is its kinetic energy?", "ball_energy", "SOLVED"},
      // A negation makes every reading incomplete, the formula's too.
      {"A 2 kg ball moves at 3 m/s. What is not its kinetic energy?", "ball_energy", "NEEDS_INPUT"},
      // A one-word phrase of 4 bytes needs the exact word.
      {"The speed dropped. A 2 kg ball moves at 3 m/s. What is its kinetic energy?", "kinetic_energy", "SOLVED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Json other = ask(formula_pack(), c.question);
    EXPECT_EQ(member(other, "capability"), "\"" + std::string(c.capability) + "\"");
    EXPECT_EQ(member(other, "outcome"), "\"" + std::string(c.outcome) + "\"");
  }
}

TEST(AskFormula, QuestionWithoutReadingNamesTheNotes) {
  const struct {
    std::string_view question;
    std::string_view inserted;
  } cases[] = {
      {"What is the colour of the water?", " (the asked quantity is not named)"},
      {"What is the temperature of [1, 2, 3]?", " (a list of values)"},
      // The label names both temperatures and no asked word tells them apart.
      {"What is the temperature?", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Json answer = ask(formula_pack(), c.question);
    EXPECT_EQ(member(answer, "outcome"), R"("OUT_OF_SCOPE")");
    EXPECT_EQ(answer.find("message")->as_string(),
              "No capability of this model reads this question" + std::string(c.inserted) +
                  ". Search the capabilities, or use a documented example.");
  }
}

TEST(AskFormula, LabelsNameTheAskedQuantity) {
  // Two one-word labels of different kinds tie: no label, no reading.
  const TermsReading tie = read_terms(formula_pack(), "What mass speed has a 2 kg ball?");
  EXPECT_TRUE(tie.readings.empty());
  EXPECT_EQ(tie.notes, std::vector<std::string>{"the asked quantity is not named"});

  // A longer label wins over both; the asked word it leaves is reported.
  const TermsReading longer = read_terms(formula_pack(), "What kinetic energy mass has a 2 kg ball moving at 3 m/s?");
  ASSERT_EQ(longer.readings.size(), 1u);
  EXPECT_EQ(longer.readings[0].key, "kinetic_energy");
  EXPECT_EQ(longer.readings[0].target, "E");
  EXPECT_EQ(longer.readings[0].doubt,
            std::vector<std::string>{"the asked 'mass' is not part of the kinetic energy of the body"});

  // A list noun passes, unless its word form differs from it (series, sery).
  const TermsReading measured =
      read_terms(formula_pack(), "What are the kinetic energy measurements of a 2 kg ball at 3 m/s?");
  ASSERT_EQ(measured.readings.size(), 1u);
  EXPECT_TRUE(measured.readings[0].doubt.empty());
  const TermsReading series = read_terms(formula_pack(), "What is the kinetic energy series of a 2 kg ball at 3 m/s?");
  ASSERT_EQ(series.readings.size(), 1u);
  EXPECT_EQ(series.readings[0].doubt,
            std::vector<std::string>{"the asked 'sery' is not part of the kinetic energy of the body"});

  // The plain label names both temperatures; the asked words pick one, and
  // the asked word left over is reported.
  const TermsReading plain = read_terms(
      formula_pack(), "What is the final water temperature of a stirred 2 kg pot at 293 K given 8372 J of heat?");
  ASSERT_EQ(plain.readings.size(), 1u);
  EXPECT_EQ(plain.readings[0].target, "T2");
  EXPECT_EQ(plain.readings[0].doubt, std::vector<std::string>{"the asked 'water' is not part of the final temperature"});

  // Without a telling word, two temperatures given for two inputs stay unplaced.
  EXPECT_TRUE(read_terms(formula_pack(), "How much heat does a stirred 2 kg pot of water take from 293 K to 294 K?")
                  .readings.empty());
}

TEST(AskFormula, TermsTableIsReadLeniently) {
  const std::string_view question = "What is the potential energy of a 3 kg rock 10 m above the ground on the moon?";
  const struct {
    std::string_view terms;
    std::string_view inputs;
    std::vector<std::string> needs;
  } cases[] = {
      // No terms at all: labels and stated quantities still read; g keeps its default.
      {"null", "m=3 kg;h=10 m;", {}},
      // The situation alone drops the default of g.
      {R"({"context": [{"phrase": "on the moon", "tag": "other_planet"}]})", "m=3 kg;h=10 m;", {"g"}},
      // A value that is not a number is written as nan.
      {R"({"implied": [{"phrase": "moon", "kind": "acceleration", "value": "9.81", "unit": "m/s^2"}]})",
       "m=3 kg;g=nan m/s^2;h=10 m;", {}},
      // Wrong kinds count as absent; the missing unit leaves a trailing blank.
      {R"({"implied": [{"phrase": "moon", "kind": "acceleration", "value": 1e400}, 5], "context": 3})",
       "m=3 kg;g=nan ;h=10 m;", {}},
      // An implied value of another role binds nothing.
      {R"({"implied": [{"phrase": "moon", "kind": "acceleration", "role": "lunar", "value": 1.62, "unit": "m/s^2"}]})",
       "m=3 kg;h=10 m;", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terms);
    const TermsReading read = read_terms(with_terms(c.terms), question);
    ASSERT_EQ(read.readings.size(), 1u);
    EXPECT_EQ(inputs_text(read.readings[0]), c.inputs);
    EXPECT_EQ(read.readings[0].needs, c.needs);
    EXPECT_TRUE(read.notes.empty());
  }
}

TEST(AskFormula, KindsDecideWhichInputTakesAValue) {
  const struct {
    std::string kind;
    std::string_view question;
    std::string_view inputs;  // empty: no reading
  } cases[] = {
      {"length", "What is the potential energy of a 3 kg rock at a height of 10 m?", "m=3 kg;h=10 m;"},
      // A plain number goes to a dimensionless input, not to a dimensioned one.
      {"number", "What is the potential energy of a 3 kg rock at a height of 10?", "m=3 kg;h=10;"},
      {"length", "What is the potential energy of a 3 kg rock at a height of 10?", ""},
      // An input of a kind the model lacks takes nothing.
      {"depth", "What is the potential energy of a 3 kg rock at a height of 10 m?", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const TermsReading read = read_terms(with_height_kind(c.kind), c.question);
    if (c.inputs.empty()) {
      EXPECT_TRUE(read.readings.empty());
      continue;
    }
    ASSERT_EQ(read.readings.size(), 1u);
    EXPECT_EQ(inputs_text(read.readings[0]), c.inputs);
  }
}

TEST(AskFormula, NumbersWrittenOtherwiseAreUnreadNotReadInPart) {
  // A power of a number and digits of another script are stated values no
  // quantity takes: the reading stays incomplete instead of taking 10 for
  // 10^3 or dropping the number.
  const Model& counted = with_height_kind("number");
  const struct {
    std::string_view question;
    std::string_view inputs;
    std::vector<std::string> needs;
    std::size_t unread;
  } cases[] = {
      {"What is the potential energy of a 3 kg rock at a height of 10?", "m=3 kg;h=10;", {}, 0},
      {"What is the potential energy of a 3 kg rock at a height of 10^3?", "m=3 kg;", {"h"}, 1},
      {"What is the potential energy of a 3 kg rock at a height of \uFF11\uFF10?", "m=3 kg;", {"h"}, 1},
      {"What is the potential energy of a \u0663 kg rock at a height of \u0661\u0660?", "", {"m", "h"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const TermsReading read = read_terms(counted, c.question);
    ASSERT_EQ(read.readings.size(), 1u);
    EXPECT_EQ(inputs_text(read.readings[0]), c.inputs);
    EXPECT_EQ(read.readings[0].needs, c.needs);
    EXPECT_EQ(read.readings[0].unread, c.unread);
  }
  const Json answer = ask(counted, "What is the potential energy of a 3 kg rock at a height of 10^3?");
  EXPECT_EQ(member(answer, "outcome"), R"("NEEDS_INPUT")");
  EXPECT_NE(answer.find("message")->as_string().find("1 stated value(s) could not be placed"), std::string::npos);
}

TEST(AskFormula, ImpossibleSignKeepsItsMinusAfterAbout) {
  const std::vector<NamedInput> inputs = {{"F", InputValue::text("-1e200 N")}, {"d", InputValue::text("1e147 m")}};
  const SolveResult solved = solve_capability(formula_pack(), "work", inputs, "W");
  EXPECT_EQ(solved.message,
            "Work of a constant force: with these inputs, the work done (W) would come out at about -1e347 J, which is impossible: it must be "
            "zero or more. These inputs cannot all hold at once: check each value and its unit.");
}

}  // namespace
}  // namespace nuvo
