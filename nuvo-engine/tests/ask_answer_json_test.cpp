// The ask answer object: readings that need more, readings that are solved,
// error answers, alternatives and the value conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ask/answer_json.h"
#include "json.h"

namespace {

using nuvo::Candidate;
using nuvo::InputValue;
using nuvo::Json;

// One procedure with a key and a name but no inputs or outputs. Any other key used in the tests is
// therefore unknown to the model, and its name comes out empty.
nuvo::Model fixture() {
  nuvo::Model model;
  nuvo::Procedure p;
  p.key = "ar1_forecast";
  p.name = "AR(1) forecast";
  model.procedures.push_back(p);
  return model;
}

TEST(AnswerJson, IncompleteReading) {
  const nuvo::Model model = fixture();
  Candidate reading;
  reading.key = "ar1_forecast";
  // phi appears twice: the later value 0.7 wins but stays in the first position, ahead of h. The
  // infinite x prints as null.
  reading.inputs = {{"phi", InputValue::real(0.5)}, {"h", InputValue::integer(3)}, {"phi", InputValue::real(0.7)},
                    {"x", InputValue::real(std::numeric_limits<double>::infinity())}};
  // A non-empty list makes the reading incomplete. Its order, x before h, is the one expected in
  // both "needs" and the message, not the order of the inputs.
  reading.needs = {"x", "h"};
  reading.target = "forecast";
  // "other" is not in the model, so the alternative is listed with an empty name. In the expected
  // text the target is "forecast" at the top level but null inside "request".
  const Json answer = nuvo::answer_json(model, reading, "reader", nuvo::alternatives_json(model, {"other"}));
  EXPECT_EQ(nuvo::json_text(answer),
            R"({"capability":"ar1_forecast","name":"AR(1) forecast","kind":"procedure",)"
            R"("inputs":{"phi":0.7,"h":3,"x":null},"target":"forecast",)"
            R"("request":{"key":"ar1_forecast","inputs":{"phi":0.7,"h":3,"x":null},"target":null},)"
            R"("reading":"reader","alternatives":[{"capability":"other","name":""}],)"
            R"("outcome":"NEEDS_INPUT","needs":["x","h"],)"
            R"("message":"This looks like AR(1) forecast, but the question could not be read completely )"
            R"((it needs: x, h). Check the inputs and solve it from the form."})");
  // With no needs left, unread values or doubts still keep the reading from being complete. Their
  // reasons are joined with "; ", and "needs" is printed as an empty array.
  reading.needs.clear();
  reading.unread = 2;
  reading.doubt = {"phi is given twice"};
  const Json doubtful = nuvo::answer_json(model, reading, "form", {});
  EXPECT_EQ(nuvo::json_text(*doubtful.find("needs")), "[]");
  EXPECT_EQ(doubtful.find("message")->as_string(),
            "This looks like AR(1) forecast, but the question could not be read completely (2 stated value(s) "
            "could not be placed; phi is given twice). Check the inputs and solve it from the form.");
  // find gives a null pointer for a missing key: an empty list of alternatives is left out, not
  // printed as [].
  EXPECT_EQ(doubtful.find("alternatives"), nullptr);
}

TEST(AnswerJson, CompleteReadingIsSolved) {
  const nuvo::Model model = fixture();
  // No needs, unread values or doubts, so the reading goes on to be solved even though its key is
  // unknown. The test does not fix the outcome, just that the outer object repeats it.
  Candidate reading;
  reading.key = "no_such_key";
  const Json answer = nuvo::answer_json(model, reading, "reader", {});
  EXPECT_EQ(answer.find("name")->as_string(), "");
  EXPECT_EQ(answer.find("kind")->as_string(), "");
  EXPECT_TRUE(answer.find("target")->is_null());
  const Json* solved = answer.find("answer");
  ASSERT_NE(solved, nullptr);
  // The outer outcome and message must match those of the nested answer, which has to be the last
  // member.
  EXPECT_EQ(answer.find("outcome")->as_string(), solved->find("outcome")->as_string());
  EXPECT_EQ(answer.find("message")->as_string(), solved->find("message")->as_string());
  EXPECT_EQ(answer.members().back().key, "answer");
}

TEST(AskErrorAnswer, Shape) {
  EXPECT_EQ(nuvo::json_text(nuvo::ask_error_answer("OUT_OF_SCOPE", "No.")),
            R"({"outcome":"OUT_OF_SCOPE","capability":null,"inputs":{},"target":null,"message":"No."})");
}

// The kind decides the spelling: an integer prints without a point, a real 3 as "3.0". Text that
// looks like an array stays a quoted string, while a JSON value keeps its digits, as in 1.50.
TEST(InputToJson, Kinds) {
  EXPECT_EQ(nuvo::json_text(nuvo::input_to_json(InputValue::integer(-7))), "-7");
  EXPECT_EQ(nuvo::json_text(nuvo::input_to_json(InputValue::real(3.0))), "3.0");
  EXPECT_EQ(nuvo::json_text(nuvo::input_to_json(InputValue::real(0.1))), "0.1");
  EXPECT_EQ(nuvo::json_text(nuvo::input_to_json(InputValue::real(NAN))), "null");
  EXPECT_EQ(nuvo::json_text(nuvo::input_to_json(InputValue::text("[1, 2]"))), R"("[1, 2]")");
  EXPECT_EQ(nuvo::json_text(nuvo::input_to_json(InputValue::json(*nuvo::parse_json("[1.50]")))), "[1.50]");
}

TEST(JsonEqual, Table) {
  // Both results are dereferenced unchecked, so the literals passed in must be valid JSON.
  auto eq = [](const char* a, const char* b) { return nuvo::json_equal(*nuvo::parse_json(a), *nuvo::parse_json(b)); };
  // Member order does not matter in objects, but 1 and 1.0 differ, and neither a shorter array nor
  // a subset of members counts as equal.
  EXPECT_TRUE(eq(R"({"a": 1, "b": [true, null]})", R"({"b": [true, null], "a": 1})"));
  EXPECT_FALSE(eq("1", "1.0"));
  EXPECT_FALSE(eq("[1]", "[1, 1]"));
  EXPECT_FALSE(eq(R"({"a": 1})", R"({"a": 1, "b": 2})"));
  EXPECT_FALSE(eq("null", "false"));
  EXPECT_TRUE(eq(R"("x")", R"("x")"));
}

}  // namespace
