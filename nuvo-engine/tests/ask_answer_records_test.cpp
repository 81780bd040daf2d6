/*
 * Fixes the JSON spelling of two pieces used in ask answers: arrays of texts and the solve result.
 * The solve result is tried once nearly empty and once with its optional fields filled, which
 * shows the keys that may be missing and the order they take when present.
 */
#include "ask/answer_records.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/answer.h"

namespace nuvo {
namespace {

TEST(AskAnswerRecords, TextArrays) {
  EXPECT_EQ(json_text(json_text_array({})), "[]");
  // An empty string keeps its place in the array, and inner quotes are escaped.
  EXPECT_EQ(json_text(json_text_array({"mu", "", "phi \"x\""})), R"(["mu","","phi \"x\""])");
}

// The solve result inside the ask answer: keys in order, optional keys left
// out, "value" and "unit" always present.
TEST(AskAnswerRecords, SolveResultUnderTheAnswerKey) {
  const SolveResult bare = error_answer("NEEDS_INPUT", "Give x.");
  EXPECT_EQ(json_text(answer_json(bare)), R"({"outcome":"NEEDS_INPUT","message":"Give x.","value":null,"unit":null})");

  SolveResult full = error_answer("SOLVED", "");
  // The value is set but infinite, so it prints as null; the infinite y in si does the same.
  full.value = AnswerValue::of(std::numeric_limits<double>::infinity());
  full.unit = "m";
  full.solved_for = "forecast";
  full.si = {{"x", 0.1}, {"y", std::numeric_limits<double>::infinity()}};
  full.values = {{"forecast", Json::number("58.10"), ""}};
  full.target = "forecast";
  full.phrase = "the forecast";
  // A list holding one empty text is not an empty list, so the key is printed.
  full.assumptions = {""};
  full.name = "AR(1) forecast";
  full.equation = "x = y";
  EXPECT_EQ(json_text(answer_json(full)),
            R"({"outcome":"SOLVED","message":"","value":null,"unit":"m","solved_for":"forecast",)"
            R"("si":[["x",0.1],["y",null]],"values":[["forecast",58.10,""]],"target":"forecast",)"
            R"("phrase":"the forecast","assumptions":[""],"name":"AR(1) forecast","equation":"x = y"})");
}

}  // namespace
}  // namespace nuvo
