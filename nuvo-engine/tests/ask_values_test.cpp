// Units after numbers, list literals and the comparison of read values.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ask/answer_json.h"
#include "ask/tokens.h"
#include "ask/values.h"
#include "json.h"

namespace {

using nuvo::Json;
using nuvo::parse_list_literal;

// The unit text and token count after the first token of a text.
std::optional<std::pair<std::string, std::size_t>> unit_after_first(const std::string& text) {
  const auto tokens = nuvo::tokenize_question(text);
  // Position 0 names the number itself; the unit is looked for from the token after it.
  const auto reading = nuvo::read_unit_after(tokens, 0);
  if (!reading) return std::nullopt;
  return std::pair{reading->text, reading->count};
}

TEST(ReadUnitAfter, LongestAcceptedRun) {
  using R = std::optional<std::pair<std::string, std::size_t>>;
  // The count is in tokens, not characters: "m/s" is m, / and s, so 3, and the degree sign and C
  // make 2. A blank inside the run ends it, which is why "5 m / s" yields only "m", and a full
  // stop after the unit is left out of it.
  const std::vector<std::pair<std::string, R>> cases = {
      {"5 m/s", R{{"m/s", 3}}},
      {"5 m / s", R{{"m", 1}}},
      {"20 \u00b0C", R{{"\u00b0C", 2}}},
      {"12 %", R{{"%", 1}}},
      {"5 2", std::nullopt},
      {"3 kg m", R{{"kg", 1}}},
      {"5 m/s.", R{{"m/s", 3}}},
      {"5 m^2", R{{"m^2", 3}}},
      {"5 [m]", std::nullopt},
      {"5 /s", std::nullopt},
      {"5 steps", std::nullopt},
      {"5", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(unit_after_first(text), expected) << text;
}

TEST(ReadUnitAfter, CarriesTheParsedUnit) {
  // "x" is token 0 and "3" is token 1, so the reading starts from a number that is not the first
  // token.
  const auto tokens = nuvo::tokenize_question("x 3 km");
  const auto reading = nuvo::read_unit_after(tokens, 1);
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->unit.scale, 1000.0);
  EXPECT_FALSE(nuvo::is_dimensionless(reading->unit));
}

std::string list_text(const std::string& text) {
  const std::optional<Json> list = parse_list_literal(text);
  // No JSON text produced here is a bare none, so the word can stand for a refused literal in the
  // table.
  return list ? nuvo::json_text(*list) : "none";
}

TEST(ParseListLiteral, StrictThenLenient) {
  // The number format tells which reading took place. Valid JSON keeps its digits, so "[1, 2, 3]"
  // stays [1,2,3], while a trailing comma or a leading plus leads to the lenient reading, whose
  // numbers come back as floats: "[1, 2,]" gives [1.0,2.0]. Three levels of nesting pass and four
  // do not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[1, 2, 3]", "[1,2,3]"},
      {"(0.5, 0.3)", "[0.5,0.3]"},
      {" [[1, 2], [3, 4]] ", "[[1,2],[3,4]]"},
      {"[.5, +2]", "[0.5,2.0]"},
      {"[1, 2,]", "[1.0,2.0]"},
      {"[[1,], [ 2 ]]", "[[1.0],[2.0]]"},
      {"[]", "[]"},
      {"[[[1]]]", "[[[1]]]"},
      {"[1 2]", "none"},
      {"[,1]", "none"},
      {"[a]", "none"},
      {"[\"1\"]", "none"},
      {"[null]", "none"},
      {"5", "none"},
      {"[[[[1]]]]", "none"},
      // Past the double range both readers keep the typed digits, which the
      // solve refuses quoting them.
      {"[1e999]", "[1e999]"},
      {"[1e999,]", "[1e999]"},
      {"[+.5e999, 2,]", "[0.5e999,2.0]"},
      {"[1, 2] x", "none"},
      {"[1, 2", "none"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(list_text(text), expected) << text;
}

TEST(ParseListLiteral, EntryLimit) {
  std::string text = "[0";
  // The text already holds the entry 0, so 1999 more make exactly 2000, the largest count
  // accepted.
  for (int i = 1; i < 2000; ++i) text += ",1";
  EXPECT_EQ(parse_list_literal(text + "]")->items().size(), 2000u);
  EXPECT_FALSE(parse_list_literal(text + ",1]"));
  // ".1" is not valid JSON, so this 2001st entry can only be judged by the lenient reader.
  EXPECT_FALSE(parse_list_literal(text + ",.1]"));  // the lenient reader stops too
}

TEST(BeyondRangeNumber, KeepsTheTypedDigitsInJsonGrammar) {
  // JSON allows no leading plus, no bare decimal point and no extra leading zeros, so just those
  // parts change: "007.50E+400" loses two zeros but keeps its trailing zero, its capital E and the
  // exponent's plus.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1e999", "1e999"},       {"-1e999", "-1e999"},   {"+1e999", "1e999"},
      {".5e999", "0.5e999"},    {"5.e999", "5e999"},    {"007.50E+400", "7.50E+400"},
      {"-00.0001e400", "-0.0001e400"},
  };
  for (const auto& [typed, json] : cases) EXPECT_EQ(nuvo::json_text(nuvo::beyond_range_number(typed)), json) << typed;
}

TEST(NumberInput, AFloatOrTheTypedTextPastTheDoubleRange) {
  // The second token's value is infinity, which JSON cannot write as a number, so both functions
  // give its typed text as a string instead.
  const auto tokens = nuvo::tokenize_question("2.5 1e999");
  EXPECT_EQ(nuvo::json_text(nuvo::input_to_json(nuvo::number_input(tokens[0], tokens[0].value))), "2.5");
  EXPECT_EQ(nuvo::json_text(nuvo::number_entry(tokens[0])), "2.5");
  EXPECT_EQ(nuvo::json_text(nuvo::input_to_json(nuvo::number_input(tokens[1], tokens[1].value))), "\"1e999\"");
  EXPECT_EQ(nuvo::json_text(nuvo::number_entry(tokens[1])), "\"1e999\"");
}

// What an integer input takes from a typed whole number, as its JSON text;
// "none" where the token's double holds it exactly.
TEST(ExactWholeNumber, DigitsPastTwoToThe53) {
  // 9007199254740992 is 2^53. Below it each whole number has its own double, so the token's value
  // is enough; from it on, neighbours share one, as 9007199254740993 rounds to 2^53. Digits that
  // fit a signed 64-bit integer then come back as an integer, and others, such as
  // 9223372036854775808 or the exponent form 1e17, come back as the typed text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"9007199254740991", "none"},
      {"-9007199254740991", "none"},
      {"1e999", "none"},
      {"9007199254740992", "9007199254740992"},
      {"9007199254740993", "9007199254740993"},
      {"+9007199254740993", "9007199254740993"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", "\"9223372036854775808\""},
      {"99999999999999999999", "\"99999999999999999999\""},
      {"-99999999999999999999", "\"-99999999999999999999\""},
      {"1e17", "\"1e17\""},
      {"9007199254740993.5", "\"9007199254740993.5\""},
  };
  for (const auto& [typed, json] : cases) {
    const auto tokens = nuvo::tokenize_question(typed);
    // The sign must belong to the number's token; if it were split off, tokens[0] would be the
    // sign and the row would test the wrong thing.
    ASSERT_EQ(tokens.size(), 1u) << typed;
    const std::optional<nuvo::InputValue> value = nuvo::exact_whole_number(tokens[0]);
    EXPECT_EQ(value ? nuvo::json_text(nuvo::input_to_json(*value)) : "none", json) << typed;
  }
}

TEST(JsonValuesClose, Table) {
  auto n = [](const char* text) { return Json::number(text); };
  // The tolerance lies between these rows: a difference of 1e-12 counts as equal, one of 1e-6 does
  // not. Numbers are compared by value, so 2 and 2.0 agree.
  EXPECT_TRUE(nuvo::json_values_close(n("1"), n("1.000000000001")));
  EXPECT_TRUE(nuvo::json_values_close(n("1e-310"), n("0")));
  EXPECT_TRUE(nuvo::json_values_close(n("2"), n("2.0")));
  EXPECT_FALSE(nuvo::json_values_close(n("1"), n("1.000001")));
  // A number past the double range is not close even to itself, so two such inputs never count as
  // agreeing here.
  EXPECT_FALSE(nuvo::json_values_close(n("1e999"), n("1e999")));
  const Json a = *parse_list_literal("[1, 2]");
  EXPECT_TRUE(nuvo::json_values_close(a, *parse_list_literal("[1.0, 2.0]")));
  EXPECT_FALSE(nuvo::json_values_close(a, *parse_list_literal("[1, 2, 3]")));
  // Just numbers and lists of them can be close; equal strings and equal nulls still give false.
  EXPECT_FALSE(nuvo::json_values_close(Json::string("x"), Json::string("x")));
  EXPECT_FALSE(nuvo::json_values_close(Json::null(), Json::null()));
}

TEST(Dimensions, SameAndDimensionless) {
  EXPECT_TRUE(nuvo::is_dimensionless(*nuvo::parse_unit_text("%")));
  // A newton is kg*m/s^2, so the two agree; dropping the square, as in the next check, leaves a
  // different power of time.
  EXPECT_TRUE(nuvo::same_dimension(*nuvo::parse_unit_text("N"), *nuvo::parse_unit_text("kg*m/s^2")));
  EXPECT_FALSE(nuvo::same_dimension(*nuvo::parse_unit_text("N"), *nuvo::parse_unit_text("kg*m/s")));
}

}  // namespace
