/*
 * Pins how a computed result becomes an answer object and what JSON it prints. Most tests feed
 * rows and a residual for one small forecast procedure through check_result, with a model that
 * lacks one of the kinds the procedure uses, then compare fields or the exact JSON text. The rest
 * cover answers built without a computation and the unit lookup for a kind. Expected JSON is
 * compared as a string, so key order and number spelling are part of what is fixed.
 */
#include "engine/answer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "panic.h"

namespace nuvo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

InputSpec input(std::string symbol, std::string kind) {
  InputSpec spec;
  spec.symbol = std::move(symbol);
  spec.kind = std::move(kind);
  return spec;
}

OutputSpec output(std::string symbol, std::string kind, std::string meaning) {
  OutputSpec spec;
  spec.symbol = std::move(symbol);
  spec.kind = std::move(kind);
  spec.meaning = std::move(meaning);
  return spec;
}

// A procedure whose primary output is its second one, with a kind the model
// knows ("speed") and one it lacks ("mystery").
Procedure drift_procedure() {
  Procedure p;
  p.key = "drift_forecast";
  p.name = "Drift forecast";
  p.method = "y(T+h) = y(T) + h * slope";
  p.primary = "forecast";
  // The "mystery" kind of the label input is missing from speed_model, so the tests also run with
  // a kind that has no entry.
  p.inputs = {input("y", "speed"), input("h", "number"), input("label", "mystery")};
  p.outputs = {output("slope", "number", "the average step"), output("forecast", "speed", "the forecast")};
  p.assumptions = {"steps are equal", "no break"};
  return p;
}

Model speed_model() {
  Model m;
  // "number" has the unit "1" here on purpose for the tests: answers are expected to show an empty
  // unit instead.
  m.kinds.emplace("number", QuantityKind{.name = "number", .unit = "1"});
  m.kinds.emplace("speed", QuantityKind{.name = "speed", .unit = "m/s"});
  return m;
}

std::vector<ValueRow> drift_rows(Json forecast) {
  // "0.50" has a trailing zero, so a value that went through a double and back would be noticed in
  // the JSON.
  return {ValueRow{"slope", Json::number("0.50"), ""}, ValueRow{"forecast", std::move(forecast), "m/s"}};
}

// Fixes the arguments the tests do not vary, leaving the rows and the residual. The tests that
// need other names, tables or procedures call check_result directly.
SolveResult check(std::vector<ValueRow> rows, double residual) {
  return check_result(drift_procedure(), std::move(rows), residual, {{"y", 58.0}, {"h", 3.0}}, {"y", "h"},
                      {{"y", 58.0}, {"h", 3.0}}, {}, speed_model());
}

// The limit 1e-9 itself still passes, and nextafter supplies the very next double above it, which
// must fail. NaN is listed because it compares false with everything, so a plain "greater than
// limit" test would let it through.
TEST(CheckResult, ResidualLimitIsInclusive) {
  const std::pair<double, std::string_view> cases[] = {
      {0.0, kSolved},
      {1e-9, kSolved},
      {std::nextafter(1e-9, 1.0), kInternalError},
      {kNaN, kInternalError},
      {std::numeric_limits<double>::infinity(), kInternalError},
  };
  for (const auto& [residual, outcome] : cases)
    EXPECT_EQ(check(drift_rows(Json::number("59.5")), residual).outcome, outcome) << residual;
}

TEST(CheckResult, SolvedAnswerJson) {
  const SolveResult answer = check(drift_rows(Json::number("59.50")), 0.0);
  // ASSERT rather than EXPECT, since the next line dereferences the value and must not run when it
  // is empty.
  ASSERT_TRUE(answer.value);
  EXPECT_EQ(answer.value->number, 59.5);
  // The value keeps the text of the primary output's row; the phrase is the
  // first output's meaning even though the primary output is the second.
  EXPECT_EQ(json_text(answer_json(answer)),
            R"({"outcome":"SOLVED","message":"","value":59.50,"unit":"m/s","solved_for":"forecast",)"
            R"("si":[["y",58.0],["h",3.0]],"values":[["slope",0.50,""],["forecast",59.50,"m/s"]],)"
            R"("target":"forecast","phrase":"the average step","assumptions":["steps are equal","no break"],)"
            R"("name":"Drift forecast","equation":"y(T+h) = y(T) + h * slope"})");
}

TEST(CheckResult, FailedCheckKeepsDescriptionButWithholdsValues) {
  // 2e-9 is over the limit, so the outcome changes. "value" is printed as null and the "values"
  // key disappears, while the unit, si pairs, phrase, name and equation remain.
  const SolveResult answer = check(drift_rows(Json::number("59.5")), 2e-9);
  EXPECT_TRUE(answer.values.empty());
  EXPECT_EQ(json_text(answer_json(answer)),
            R"({"outcome":"INTERNAL_ERROR","message":"I computed a value but it did not pass the checks, )"
            R"(so I am not showing it.","value":null,"unit":"m/s","solved_for":"forecast",)"
            R"("si":[["y",58.0],["h",3.0]],"target":"forecast","phrase":"the average step",)"
            R"("assumptions":["steps are equal","no break"],"name":"Drift forecast",)"
            R"("equation":"y(T+h) = y(T) + h * slope"})");
  // The echoed inputs survive a failed check too, one row for y and one for h.
  EXPECT_EQ(answer.input_rows.size(), 2u);
}

// Whether a value exists is separate from the outcome, which stays solved throughout. 1e400 is
// valid JSON but too large for a double, so it gives no value although its row is still listed. A
// boolean, a numeric-looking string and a one-element array are not converted to numbers.
TEST(CheckResult, ValueOnlyForAFiniteNumber) {
  const std::pair<Json, bool> cases[] = {
      {Json::number("-0"), true},
      {Json::number("1e400"), false},
      {Json::boolean(true), false},
      {Json::string("59.5"), false},
      {Json::array({Json::number("1")}), false},
      {Json::null(), false},
  };
  for (const auto& [forecast, has_value] : cases) {
    const SolveResult answer = check(drift_rows(forecast), 0.0);
    EXPECT_EQ(answer.outcome, kSolved);
    EXPECT_EQ(answer.value.has_value(), has_value) << json_text(forecast);
    EXPECT_EQ(answer.values.size(), 2u);
    const Json json = answer_json(answer);
    // When there is a value, its original spelling is printed, so "-0" stays "-0".
    EXPECT_EQ(json_text(*json.find("value")), has_value ? json_text(forecast) : "null");
  }
  // A primary output the computation did not produce gives no value either.
  EXPECT_FALSE(check({ValueRow{"slope", Json::number("0.5"), ""}}, 0.0).value);
}

TEST(CheckResult, UnitOfThePrimaryKind) {
  Procedure p = drift_procedure();
  // p is captured by reference and changed in place, so the kind set by the last call is still
  // there in the checks after it.
  const auto unit_for = [&](std::string kind) {
    p.outputs[1].kind = std::move(kind);
    return check_result(p, {}, 0.0, {}, {}, {}, {}, speed_model()).unit;
  };
  EXPECT_EQ(unit_for("speed"), "m/s");
  EXPECT_EQ(unit_for("number"), "");  // not the table's "1"
  EXPECT_EQ(unit_for("mystery"), "");
  // The primary now names none of the outputs, so there is no kind to take a unit from.
  p.primary = "absent";
  EXPECT_EQ(check_result(p, {}, 0.0, {}, {}, {}, {}, speed_model()).unit, "");
  // No outputs at all: no phrase, and an empty primary still is present.
  p.outputs.clear();
  // An empty primary is still a set value: solved_for and target print as "", whereas the empty
  // phrase, si and values are left out of the JSON.
  p.primary = "";
  const SolveResult answer = check_result(p, {}, 0.0, {}, {}, {}, {}, speed_model());
  EXPECT_EQ(answer.phrase, "");
  EXPECT_EQ(answer.solved_for, "");
  EXPECT_EQ(answer.target, "");
  EXPECT_EQ(json_text(answer_json(answer)),
            R"({"outcome":"SOLVED","message":"","value":null,"unit":"","solved_for":"","target":"",)"
            R"("assumptions":["steps are equal","no break"],"name":"Drift forecast",)"
            R"("equation":"y(T+h) = y(T) + h * slope"})");
}

TEST(CheckResult, InputRowsEchoNumbersThenTextsInNameOrder) {
  // The texts are deliberately out of order, and "zeta" and "alpha" are not inputs of the
  // procedure; they must still be echoed, sorted by name. For the numbers, h leads in the name
  // list but y leads in the table, and h is expected first.
  const TextTable texts{{"zeta", "last"}, {"label", "north"}, {"alpha", "first"}};
  const SolveResult answer = check_result(drift_procedure(), {}, 0.0, {}, {"h", "y"}, {{"y", 58.0}, {"h", 3.0}},
                                          texts, speed_model());
  // Stops the test on a wrong count, since the lines below index up to rows[4].
  ASSERT_EQ(answer.input_rows.size(), 5u);
  const auto& rows = answer.input_rows;
  EXPECT_EQ(rows[0].name, "h");
  EXPECT_EQ(rows[0].unit, "");
  EXPECT_EQ(rows[0].number, 3.0);
  EXPECT_EQ(rows[1].name, "y");
  EXPECT_EQ(rows[1].unit, "m/s");
  EXPECT_EQ(rows[1].text, "");
  const char* text_names[] = {"alpha", "label", "zeta"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[2 + i].name, text_names[i]);
    EXPECT_EQ(rows[2 + i].unit, "");  // a text row has no unit, whatever its kind
    // A text row holds NaN as its number. isnan is needed because NaN is not equal to itself.
    EXPECT_TRUE(std::isnan(rows[2 + i].number));
  }
  EXPECT_EQ(rows[3].text, "north");
}

TEST(CheckResult, NameMissingFromNumberTableIsADefect) {
  // y is asked for but the number table is empty. That is a mistake by the caller, so a Panic is
  // expected instead of an error answer.
  EXPECT_THROW(check_result(drift_procedure(), {}, 0.0, {}, {"y"}, {}, {}, speed_model()), Panic);
}

TEST(FailureAnswers, JsonForms) {
  // Even with no result, "value" and "unit" are printed as null; the other optional keys are
  // absent.
  EXPECT_EQ(json_text(answer_json(error_answer(kNeedsInput, "drift_forecast needs h (steps)."))),
            R"({"outcome":"NEEDS_INPUT","message":"drift_forecast needs h (steps).","value":null,"unit":null})");
  EXPECT_EQ(json_text(answer_json(defect_answer())),
            R"({"outcome":"INTERNAL_ERROR","message":"Internal error: this is a defect in the engine, )"
            R"(not a property of your question. Please report it with the question.","value":null,"unit":null})");

  // A rejection carries solved_for and the si pairs, but no target.
  const double inf = std::numeric_limits<double>::infinity();
  // The message is the procedure's name, a colon, the reason and a full stop. Infinity has no JSON
  // form, so h prints as null while 1e-05 keeps its exponent form.
  const SolveResult rejected = reject_answer(drift_procedure(), {{"y", 1e-05}, {"h", inf}}, "h must be a whole number");
  EXPECT_FALSE(rejected.target);
  EXPECT_EQ(json_text(answer_json(rejected)),
            R"({"outcome":"INVALID_INPUT","message":"Drift forecast: h must be a whole number.","value":null,)"
            R"("unit":null,"solved_for":"forecast","si":[["y",1e-05],["h",null]]})");

  Procedure unnamed = drift_procedure();
  // As in the solved case, an empty primary gives a solved_for that is present and empty.
  unnamed.primary = "";
  EXPECT_EQ(reject_answer(unnamed, {}, "no").solved_for, "");
}

TEST(FailureAnswers, AnswerValueOfADouble) {
  SolveResult answer = error_answer(kSolved, "");
  // A value made from a double has no source text to keep, so it is formatted: 2.0 keeps its ".0",
  // and NaN becomes null.
  answer.value = AnswerValue::of(2.0);
  EXPECT_EQ(json_text(*answer_json(answer).find("value")), "2.0");
  answer.value = AnswerValue::of(kNaN);
  EXPECT_EQ(json_text(*answer_json(answer).find("value")), "null");
}

TEST(KindUnit, Table) {
  const Model model = speed_model();
  // The table entry is "1", yet the result is empty, the same as for the unknown and empty kinds
  // below.
  EXPECT_EQ(kind_unit(model, "number"), "");
  EXPECT_EQ(kind_unit(model, "speed"), "m/s");
  EXPECT_EQ(kind_unit(model, "mystery"), "");
  EXPECT_EQ(kind_unit(model, ""), "");
}

}  // namespace
}  // namespace nuvo
