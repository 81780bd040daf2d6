/*
 * Checks how a solve result, the form it came from and the display index become the data of an
 * answer card. The solve results are built by hand, so no capability is computed and odd cases
 * such as infinite values or repeated outputs can be set up directly. A small index and one form
 * serve the reader tests, which vary one part at a time. The last test covers the conversion of
 * typed text into JSON values by itself.
 */
#include "compute/answer_view_data.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "data.h"
#include "json.h"

namespace qorven {
namespace {

using nuvo::Json;

// A capability "demo" with inputs a (a number with a unit), b (optional) and
// flag (boolean), outputs y and z, and templates where the standard one
// needs the optional input.
constexpr std::string_view kIndex = R"({
  "id": "time_series", "display": "Demo",
  "caps": {"demo": {"name": "Demo", "outputs": [{"symbol": "y", "meaning": "index meaning of y"},
                                                {"symbol": "z", "meaning": "index meaning of z"},
                                                {"symbol": "a", "meaning": "index meaning of a"}]}},
  "explain": {"demo": {"standard": "S {in:b} {out:y}", "short": "y={out:y}, a={in:a}, n={in:n}, f={in:flag}"}}
})";

// A failed read is reported but does not stop the test; the caller then goes on with an empty
// index.
ModelData demo_index() {
  auto index = read_model_data(kIndex);
  if (!index) ADD_FAILURE() << index.error();
  return index.value_or(ModelData{});
}

// All six parameters are strings, so swapped arguments still compile: the order is name, label,
// type, unit hint, text, unit.
FormRow row(std::string name, std::string label, std::string type, std::string unit_hint, std::string text,
            std::string unit) {
  FormRow r;
  r.name = std::move(name);
  r.label = std::move(label);
  r.type = std::move(type);
  r.unit_hint = std::move(unit_hint);
  r.text = std::move(text);
  r.unit = std::move(unit);
  return r;
}

// The texts are awkward on purpose: a is padded with spaces, b is blank, n has leading zeros and a
// unit beside the hint "1", and flag is in capitals. The explanation test depends on these exact
// texts.
CapabilityForm demo_form() {
  CapabilityForm form;
  form.key = "demo";
  form.rows = {row("a", "label of a", "number", "m", " 2.50 ", " km "), row("b", "label of b", "number", "1", "  ", ""),
               row("n", "label of n", "integer", "1", "007", "kg"), row("flag", "label of flag", "boolean", "1", "TRUE", "")};
  return form;
}

nuvo::SolveResult answer_of(std::string_view outcome, std::vector<nuvo::ValueRow> rows = {}) {
  nuvo::SolveResult answer;
  answer.outcome = outcome;
  answer.values = std::move(rows);
  return answer;
}

Json number(std::string text) { return Json::number(std::move(text)); }

// The record is given values, a name and assumptions that a solved answer would show. Their
// absence from the result therefore proves that the outcome alone decides, and that leftovers of a
// failed solve do not reach the card.
TEST(AnswerReader, AnswersThatAreNotSolvedKeepOutcomeMessageAndTime) {
  const ModelData index = demo_index();
  for (const char* outcome : {"NEEDS_INPUT", "INVALID_INPUT", "OUT_OF_SCOPE", "UNRECOGNIZED_FORMAT", "INTERNAL_ERROR"}) {
    nuvo::SolveResult record = answer_of(outcome, {{"y", number("1.5"), ""}});
    record.message = "why";
    record.value = nuvo::AnswerValue::of(1.5);
    record.name = "Demo";
    record.assumptions = {"a"};
    const ComputedAnswer answer = read_answer(record, demo_form(), 3.5, &index);
    EXPECT_EQ(answer.outcome, outcome);
    EXPECT_EQ(answer.message, "why");
    EXPECT_EQ(answer.elapsed_ms, 3.5);
    EXPECT_FALSE(answer.solved);
    EXPECT_TRUE(answer.values.empty());
    EXPECT_EQ(answer.heading, "");
    EXPECT_TRUE(answer.assumptions.empty());
    EXPECT_FALSE(answer.explanation.has_value());
  }
}

TEST(AnswerReader, ValueRowsOfSolvedAnswers) {
  const ModelData index = demo_index();
  CapabilityForm targeted = demo_form();
  targeted.target = "a";

  // Each row tests a different rule. The output y is shortened to 52.744 while its full text keeps
  // all digits, and its unit "1" is not shown. The output a is known to both the form and the
  // index, and the form's label wins. The names q and w are known to neither, so their meaning
  // stays empty. A null reads "none" on the card but "null" in the full text.
  nuvo::SolveResult rows_and_value =
      answer_of("SOLVED", {{"y", number("52.74400000000000123"), "1"},
                           {"z", nuvo::parse_json("[1,2.5]").value_or(Json()), "kg"},
                           {"a", Json::boolean(true), ""},
                           {"q", Json(), ""},
                           {"w", Json::string("text"), ""}});
  // This 9 must not appear in the result: a list of values takes precedence over a single value.
  rows_and_value.value = nuvo::AnswerValue::of(9);
  nuvo::SolveResult single = answer_of("SOLVED");
  single.value = nuvo::AnswerValue::of(2.5);
  single.unit = "m";
  nuvo::SolveResult not_finite = single;
  // An infinite value gives no row at all, although the answer still counts as solved.
  not_finite.value = nuvo::AnswerValue::of(std::numeric_limits<double>::infinity());
  nuvo::SolveResult two = answer_of("SOLVED");
  two.value = nuvo::AnswerValue{2.0, "2"};
  // Here the answer names no target, so the row takes its name and label from the form's target a.
  nuvo::SolveResult targeted_two = two;
  // A target set on the answer itself takes precedence over the form's target a.
  targeted_two.target = "";
  targeted_two.unit = "1";

  struct Case {
    const char* what;
    nuvo::SolveResult answer;
    CapabilityForm form;
    std::vector<ValueRow> rows;
  };
  const std::vector<Case> cases = {
      {"values win over value", rows_and_value, demo_form(),
       {{"y", "index meaning of y", "52.744", "52.74400000000000123", ""},
        {"z", "index meaning of z", "[1, 2.5]", "[1,2.5]", "kg"},
        {"a", "label of a", "true", "true", ""},
        {"q", "", "none", "null", ""},
        {"w", "", "text", "text", ""}}},
      {"no value", answer_of("SOLVED"), demo_form(), {}},
      {"a value that is not finite", not_finite, demo_form(), {}},
      {"single value without target", single, demo_form(), {{"value", "", "2.5", "2.5", "m"}}},
      {"single value, the form's target", two, targeted, {{"a", "label of a", "2", "2", ""}}},
      {"single value, the answer's target", targeted_two, targeted, {{"", "", "2", "2", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ComputedAnswer answer = read_answer(c.answer, c.form, 0.0, &index);
    ASSERT_TRUE(answer.solved);
    // The size must match before the loop, which indexes both lists by the same position.
    ASSERT_EQ(answer.values.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(answer.values[i].name, c.rows[i].name) << i;
      EXPECT_EQ(answer.values[i].meaning, c.rows[i].meaning) << i;
      EXPECT_EQ(answer.values[i].text, c.rows[i].text) << i;
      EXPECT_EQ(answer.values[i].full_text, c.rows[i].full_text) << i;
      EXPECT_EQ(answer.values[i].unit, c.rows[i].unit) << i;
    }
  }
}

TEST(AnswerReader, HeadingAssumptionsAndExplanation) {
  const ModelData index = demo_index();
  struct Case {
    std::string name, equation, heading;
  };
  // The equation follows the name after a colon, unless it is empty or merely repeats the name.
  const std::vector<Case> cases = {
      {"Demo", "y = 2a", "Demo: y = 2a"},
      {"Demo", "Demo", "Demo"},
      {"Demo", "", "Demo"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    nuvo::SolveResult record = answer_of("SOLVED");
    record.name = c.name;
    record.equation = c.equation;
    record.assumptions = {"one", "three"};
    const ComputedAnswer answer = read_answer(record, demo_form(), 0.0, &index);
    EXPECT_EQ(answer.heading, c.heading) << c.name << " / " << c.equation;
    EXPECT_EQ(answer.assumptions, (std::vector<std::string>{"one", "three"}));
  }

  // The optional input b was left empty, so the standard template cannot be
  // filled and the short one is used; the inputs are quoted as typed
  // (" 2.50 " trimmed).
  const nuvo::SolveResult solved = answer_of("SOLVED", {{"y", number("3"), ""}, {"y", number("4"), "1"}});
  // The output y is listed twice and the later value 4 is quoted. The integer 007 reads 7 without
  // its unit kg, and TRUE reads yes.
  EXPECT_EQ(read_answer(solved, demo_form(), 0.0, &index).explanation, "y=4, a=2.50 km, n=7, f=yes");
  CapabilityForm with_b = demo_form();
  // Row 1 is b. Once it has a text, the standard template can be filled and is preferred to the
  // short one.
  with_b.rows[1].text = "6";
  EXPECT_EQ(read_answer(solved, with_b, 0.0, &index).explanation, "S 6 4");
  // No display index, or no templates that fill: no explanation.
  EXPECT_FALSE(read_answer(solved, with_b, 0.0, nullptr).explanation.has_value());
  // Both templates quote the output y, and this answer lists no outputs, so neither can be filled.
  EXPECT_FALSE(read_answer(answer_of("SOLVED"), demo_form(), 0.0, &index).explanation.has_value());
}

TEST(AnswerReader, TypedInputValues) {
  struct Case {
    const char* type;
    const char* text;
    Json value;
  };
  // Plain integers lose a plus sign and leading zeros but keep all their digits, so the 30-digit
  // one is not rounded, and "-0" keeps its sign. Texts with a point or an exponent are rewritten
  // as decimals: "1e3" becomes 1000.0 and ".5" becomes 0.5. What is no number, or is too large for
  // a double like "1e400", stays a string for the engine to judge. The word true counts as a
  // boolean just for the boolean type, while "1" in a boolean row becomes a number.
  const std::vector<Case> cases = {
      {"integer", "007", Json::number("7")},
      {"integer", "-007", Json::number("-7")},
      {"number", "+5", Json::number("5")},
      {"number", "000", Json::number("0")},
      {"number", "-0", Json::number("-0")},
      {"integer", "123456789012345678901234567890", Json::number("123456789012345678901234567890")},
      {"number", "0.50", Json::number("0.5")},
      {"number", "1e3", Json::number("1000.0")},
      {"number", ".5", Json::number("0.5")},
      {"number", "-.5e-1", Json::number("-0.05")},
      {"number", "1e400", Json::string("1e400")},
      {"number", "e5", Json::string("e5")},
      {"number", "+", Json::string("+")},
      {"number", "1.2.3", Json::string("1.2.3")},
      {"vector", "1, 2, 3", Json::string("1, 2, 3")},
      {"choice", "ct", Json::string("ct")},
      {"boolean", "TrUe", Json::boolean(true)},
      {"boolean", "false", Json::boolean(false)},
      {"boolean", "yes", Json::string("yes")},
      {"boolean", "1", Json::number("1")},
      {"number", "true", Json::string("true")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(typed_input_value(c.type, c.text), c.value) << c.type << " " << c.text;
}

}  // namespace
}  // namespace qorven
