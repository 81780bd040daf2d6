/*
 * Pins how a request's input is read and shown: JSON to an InputValue, text to a number, text to a
 * number with a unit, a value to its Python-style display, and a request to its cache key. Most
 * tests are tables of text against expected result, and the spelling of a number often decides the
 * outcome. The readers treat numbers past the double range differently, so each has its own rows
 * for them.
 */
#include "engine/input_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "panic.h"

namespace nuvo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// On bad JSON in a table the failure is recorded and a default Json returned, so the test goes on
// without dereferencing an error.
Json j(std::string_view text) {
  auto r = parse_json(text);
  if (!r) ADD_FAILURE() << "bad JSON in test: " << text;
  return r ? std::move(*r) : Json();
}

// Spelling picks the type: 3 is an integer, while 3.0 and 1E2 are reals though whole. -0 becomes
// integer 0 and loses its sign. 9223372036854775808 is 2^63, one past the largest int64, so it
// turns real.
TEST(JsonToInput, NumbersStringsAndTheRest) {
  EXPECT_EQ(json_to_input(j("3")), InputValue::integer(3));
  EXPECT_EQ(json_to_input(j("-0")), InputValue::integer(0));
  EXPECT_EQ(json_to_input(j("-9223372036854775808")), InputValue::integer(std::numeric_limits<std::int64_t>::min()));
  EXPECT_EQ(json_to_input(j("3.0")), InputValue::real(3.0));
  EXPECT_EQ(json_to_input(j("1E2")), InputValue::real(100.0));
  // Beyond the 64-bit range: the nearest double, not a wrapped integer.
  EXPECT_EQ(json_to_input(j("12345678901234567890")), InputValue::real(12345678901234567890.0));
  EXPECT_EQ(json_to_input(j("9223372036854775808")), InputValue::real(9223372036854775808.0));
  // Beyond the double range: kept as written, for the refusal to quote.
  for (const char* text : {"1e400", "-1e400"}) EXPECT_EQ(json_to_input(j(text)), InputValue::json(j(text))) << text;
  // Underflow is not treated like overflow: it becomes a plain 0.0 and its text is gone.
  EXPECT_EQ(json_to_input(j("1e-400")), InputValue::real(0.0));
  EXPECT_EQ(json_to_input(j(R"("x y")")), InputValue::text("x y"));
  for (const char* text : {"null", "true", "[1, \"a\"]", R"({"b": 1.50})"}) {
    const InputValue v = json_to_input(j(text));
    ASSERT_TRUE(v.is_json()) << text;
    EXPECT_EQ(v.as_json(), j(text)) << text;  // numbers inside keep their text
  }
}

TEST(InputValue, WrongKindAccessPanics) {
  EXPECT_THROW(InputValue::integer(1).as_text(), Panic);
  EXPECT_THROW(InputValue::text("1").as_json(), Panic);
}

TEST(ReadDecimal, AcceptedTexts) {
  const std::pair<const char*, double> cases[] = {
      {"0", 0.0},          {"+2.5", 2.5},         {"-2.5", -2.5},     {"5.", 5.0},
      {".5", 0.5},         {"1e5", 1e5},          {"1E+05", 1e5},     {"2.5e-3", 2.5e-3},
      {"0.1", 0.1},        {"1e400", kInf},       {"-1e400", -kInf},  {"1e-400", 0.0},
      {"inf", kInf},       {"-Infinity", -kInf},  {"+INF", kInf},
      // correctly rounded at a halfway case: 2^53 + 1 rounds to even
      {"9007199254740993", 9007199254740992.0},
      {"4.9406564584124654e-324", 5e-324},
  };
  for (const auto& [text, expected] : cases) {
    const auto x = read_decimal(text);
    ASSERT_TRUE(x) << text;
    EXPECT_EQ(*x, expected) << text;
    // 0.0 == -0.0 holds, so the comparison above would miss a wrong sign on the zeros of "0" and
    // "1e-400".
    EXPECT_EQ(std::signbit(*x), std::signbit(expected)) << text;
  }
  EXPECT_TRUE(std::isnan(*read_decimal("nan")));
  EXPECT_TRUE(std::isnan(*read_decimal("-NaN")));
  EXPECT_TRUE(std::signbit(*read_decimal("-0")));
}

TEST(ReadDecimal, RefusedTexts) {
  for (const char* text : {"", " ", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", "1_000",
                           " 1", "1 ", "--5", "+-5", "1,5", "0x10", "infinit", "nan1",
                           "\xd9\xa3" /* an Arabic-Indic digit */}) {
    EXPECT_FALSE(read_decimal(text)) << "'" << text << "'";
  }
}

// An e belongs to the number just when digits follow it: 2e3m is 2000 m, but 3eV is 3 eV and 2e+x
// is 2 with the unit e+x. With no unit written, the second argument is the unit.
TEST(SplitQuantity, Table) {
  struct Case {
    const char* text;
    double number;
    const char* unit;
  };
  const Case cases[] = {
      {"12.5 km", 12.5, "km"},
      {"2e3m", 2000.0, "m"},
      {"2 em", 2.0, "em"},
      {"3eV", 3.0, "eV"},
      {"1e-3 s", 1e-3, "s"},
      {"2e+x", 2.0, "e+x"},
      {".5", 0.5, "m"},
      {"5.", 5.0, "m"},
      {"-3", -3.0, "m"},
      {"+4 kg m^2 ", 4.0, "kg m^2"},
      {"\xe2\x80\x83" "7\xc2\xa0" "cm\xe3\x80\x80", 7.0, "cm"},  // Unicode blanks trimmed
      {"1e400 m", kInf, "m"},
  };
  for (const Case& c : cases) {
    const auto q = split_quantity(InputValue::text(c.text), "m");
    ASSERT_TRUE(q) << c.text;
    EXPECT_EQ(*q, (NumberWithUnit{c.number, c.unit})) << c.text;
  }
  // The number must come first and be written in digits: inf and nan, which read_decimal accepts,
  // are refused, although 1e400 m above is read as infinity.
  for (const char* text : {"abc", "-", "+", "   ", "", ". 5", "-.e3", "inf", "nan m", "km 3"})
    EXPECT_FALSE(split_quantity(InputValue::text(text), "m")) << "'" << text << "'";

  EXPECT_EQ(split_quantity(InputValue::integer(-4), "s"), (NumberWithUnit{-4.0, "s"}));
  EXPECT_EQ(split_quantity(InputValue::real(0.25), ""), (NumberWithUnit{0.25, ""}));
  for (const char* text : {"true", "null", "[1]", "\"3 m\"", "3"})
    EXPECT_FALSE(split_quantity(InputValue::json(j(text)), "m")) << text;
}

// Numbers are shown by value, not as written: 1.50 becomes 1.5, 1e400 becomes nan, and an integer
// past int64 is shown as a float.
TEST(DisplayJson, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([1, 2.5, "a", null, true])", "[1, 2.5, 'a', None, True]"},
      {R"({"x": 1})", "{'x': 1}"},
      {R"({"it's": [false, {}], "b": []})", R"({"it's": [False, {}], 'b': []})"},
      {"1e400", "nan"},
      {"-0", "0"},
      {"-0.0", "-0.0"},
      {"3.0", "3.0"},
      {"1.50", "1.5"},
      {"1E16", "1e+16"},
      {"9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", "9.223372036854776e+18"},
      {R"("tab\there")", R"('tab\there')"},
      {"[]", "[]"},
  };
  for (const auto& [text, display] : cases) EXPECT_EQ(display_json(j(text)), display) << text;
}

// Text is quoted as Python's repr does: single quotes, double quotes if the text holds a single
// quote, and an escaped single quote if it holds both.
TEST(DisplayInputValue, Table) {
  const std::pair<InputValue, const char*> cases[] = {
      {InputValue::integer(-12), "-12"},
      {InputValue::real(2.0), "2.0"},
      {InputValue::real(1e22), "1e+22"},
      {InputValue::real(std::nan("")), "nan"},
      {InputValue::text("abc"), "'abc'"},
      {InputValue::text("it's"), "\"it's\""},
      {InputValue::text("it's \"x\""), R"('it\'s "x"')"},
      {InputValue::json(Json::boolean(false)), "False"},
      {InputValue(), "None"},
  };
  for (const auto& [value, display] : cases) EXPECT_EQ(display_input_value(value), display);
}

// The key is the compact JSON of [key, inputs, target] in that order, wherever the members stand
// in the request. Missing and null members both give null, and others, such as budget, are left
// out.
TEST(FigureCacheKey, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"key": "ar1_forecast", "inputs": {"phi": 0.70, "x": "1, 2"}, "target": "f"})",
       R"(["ar1_forecast",{"phi":0.70,"x":"1, 2"},"f"])"},
      {R"({"inputs": {"b": 1, "a": 2}, "key": "k"})", R"(["k",{"b":1,"a":2},null])"},
      {R"({"key": "k", "inputs": {}, "target": null, "budget": 5})", R"(["k",{},null])"},
      {R"({"key": "k\u00e9\"", "inputs": [["h", 1e3]]})", "[\"k\xc3\xa9\\\"\",[[\"h\",1e3]],null]"},
      {"[]", "[null,null,null]"},
  };
  for (const auto& [request, key] : cases) EXPECT_EQ(figure_cache_key(j(request)), key) << request;
  // Members written in another order, or numbers written differently, differ.
  EXPECT_NE(figure_cache_key(j(R"({"key": "k", "inputs": {"a": 1, "b": 2}})")),
            figure_cache_key(j(R"({"key": "k", "inputs": {"b": 2, "a": 1}})")));
  // Equal in value, yet json_to_input reads 1 as an integer and 1.0 as a real, so the two requests
  // must not share a key.
  EXPECT_NE(figure_cache_key(j(R"({"key": "k", "inputs": {"a": 1}})")),
            figure_cache_key(j(R"({"key": "k", "inputs": {"a": 1.0}})")));
}

}  // namespace
}  // namespace nuvo
