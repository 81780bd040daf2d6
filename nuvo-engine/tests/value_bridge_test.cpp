/*
 * Checks the conversions between host data and the Python-like values of the engine. Native inputs
 * become values that are compared by their Python repr; values going out become JSON and are
 * compared as text, which also fixes key order and number format. The last test splits a JSON
 * input into a list of separate inputs. Data with no JSON form, such as NaN, functions or cycles,
 * must end as null.
 */
#include "engine/value_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "py/repr.h"
#include "py_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

std::string out_text(const PyValue& v) { return json_text(value_to_output(v)); }

// Bad JSON is reported as a failure but does not stop the test; the caller goes on with a null
// Json.
Json j(std::string_view text) {
  auto r = parse_json(text);
  if (!r) ADD_FAILURE() << "bad JSON in test: " << text;
  return r ? std::move(*r) : Json();
}

// 10^e has e + 1 digits, so pow10(4300) is the smallest integer with 4301 digits. GMP writes the
// power straight into b before the sign is applied.
PyValue pow10(unsigned long e, bool negative = false) {
  BigInteger b;
  mpz_ui_pow_ui(b.get_mpz_t(), 10, e);
  if (negative) b = -b;
  return normalize_int(std::move(b));
}

TEST(InputToValue, EveryKind) {
  // The sign of -0.0 is kept on the way in; the output tests below show it dropped on the way out.
  const std::pair<NativeInput, const char*> cases[] = {
      {NativeInput::number(2.0), "2.0"},
      {NativeInput::number(-0.0), "-0.0"},
      {NativeInput::integer(-7), "-7"},
      {NativeInput::text("it's"), "\"it's\""},
      {NativeInput::boolean(true), "True"},
      {NativeInput::vector({1.0, 2.5}), "[1.0, 2.5]"},
      {NativeInput::vector({}), "[]"},
      {NativeInput::matrix({{1.0, 2.0}, {3.0, 4.0}}), "[[1.0, 2.0], [3.0, 4.0]]"},
      {NativeInput::matrix({{}}), "[[]]"},
      {NativeInput::edges({{"A", "B", std::nullopt}, {"B", "C", 2.5}}),
       "[('A', 'B'), ('B', 'C', 2.5)]"},
  };
  for (const auto& [input, repr] : cases) EXPECT_EQ(py_repr(input_to_value(input)), repr) << repr;
  // A whole number given as a double stays a float and is not turned into an integer.
  EXPECT_TRUE(input_to_value(NativeInput::number(1.0)).is(Kind::Float));
  EXPECT_TRUE(input_to_value(NativeInput::integer(1)).is(Kind::Int));
}

TEST(InputToValue, ValuesShareNothingWithTheInput) {
  const NativeInput input = NativeInput::matrix({{1.0}});
  const PyValue a = input_to_value(input);
  const PyValue b = input_to_value(input);
  // Changes the innermost element of one result. The other result and the input must not move,
  // which proves that the inner lists are built anew too, not just the outer one.
  seq_items(seq_items(a)[0])[0] = make_int(9);
  EXPECT_EQ(py_repr(b), "[[1.0]]");
  EXPECT_EQ(input.as_matrix()[0][0], 1.0);
}

TEST(ValueToOutput, Scalars) {
  // The longest integer that is still written out; one digit more gives null.
  std::string digits4300(4300, '9');
  // JSON has no NaN or infinity, so they become null, also inside a complex number, whose two
  // parts are written separately. Fractions are written as doubles: 1/3 is rounded, and 1/10^400
  // is too small for a double and gives 0.0.
  const std::pair<PyValue, std::string> cases[] = {
      {make_none(), "null"},
      {make_bool(false), "false"},
      {i(-42), "-42"},
      {i(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {pow10(30), "1" + std::string(30, '0')},
      {pow10(30, true), "-1" + std::string(30, '0')},
      {big(digits4300.c_str()), digits4300},
      {big(("-" + digits4300).c_str()), "-" + digits4300},  // the sign is not counted
      {pow10(4300), "null"},                                // 4301 digits
      {f(-0.0), "0.0"},
      {f(2.0), "2.0"},
      {f(0.1), "0.1"},
      {f(1e16), "1e+16"},
      {f(-1.5e-7), "-1.5e-07"},
      {f(5e-324), "5e-324"},
      {f(kNaN), "null"},
      {f(kInf), "null"},
      {f(-kInf), "null"},
      {make_complex(1, -2), R"({"re":1.0,"im":-2.0})"},
      {make_complex(-0.0, kNaN), R"({"re":0.0,"im":null})"},
      {frac(1, 3), "0.3333333333333333"},
      {frac(-1, 2), "-0.5"},
      {make_fraction(make_ratio(BigInteger(1), BigInteger("1" + std::string(400, '0')))), "0.0"},
      {str("a\"b\n"), R"("a\"b\n")"},
      {make_function([](auto) -> PyResult { return make_none(); }), "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(out_text(value), text) << py_repr(value);
}

TEST(ValueToOutput, Containers) {
  // Sets keep their stored order. Dict keys become strings: text as it is, other values by their
  // repr. Keys that become equal are merged, with the last value at the first position: 1 and "1"
  // leave just "b", and the repeated "z" stays in front with 4.
  const std::pair<PyValue, const char*> cases[] = {
      {tuple({i(1), i(2)}), "[1,2]"},
      {set({i(3), i(1), i(2)}), "[3,1,2]"},
      {list({f(-0.0), list({}), make_none()}), "[0.0,[],null]"},
      {make_dict({{i(1), str("a")}, {str("1"), str("b")}}), R"({"1":"b"})"},
      {make_dict({{str("z"), i(1)}, {str("a"), i(2)}, {f(1.0), i(3)}, {str("z"), i(4)}}),
       R"({"z":4,"a":2,"1.0":3})"},
      {make_dict({{tuple({i(1), str("x")}), list({f(0.5)})}, {make_none(), make_bool(true)}}),
       R"x({"(1, 'x')":[0.5],"None":true})x"},
      {make_dict({{str("fit"), make_dict({{str("k"), list({i(1), frac(1, 4)})}})}}),
       R"({"fit":{"k":[1,0.25]}})"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(out_text(value), text) << py_repr(value);
}

TEST(ValueToOutput, SelfReferenceAndDeepNestingEndInNull) {
  // A list holding itself twice would double the work at every level if it
  // were unrolled to a depth limit: the repeated container is null at once.
  PyValue twice = list({});
  // The list now contains itself twice. While it is being written, both inner references meet a
  // container that is already open.
  seq_items(twice).push_back(twice);
  seq_items(twice).push_back(twice);
  EXPECT_EQ(out_text(twice), "[null,null]");

  PyValue d = make_dict({});
  dict_pairs(d).emplace_back(str("self"), d);
  dict_pairs(d).emplace_back(str("n"), i(1));
  EXPECT_EQ(out_text(d), R"({"self":null,"n":1})");

  // Sharing without a cycle is not repetition: both copies are written.
  const PyValue inner = list({i(1)});
  // Tracking must cover just the containers open on the current path; a list of all those seen so
  // far would turn the second copy into null.
  EXPECT_EQ(out_text(list({inner, inner})), "[[1],[1]]");

  // Plain nesting: 400 levels are written, the 401st is null.
  PyValue deep = i(7);
  // Wraps 7 in 401 lists. The innermost list becomes null, so the 7 itself never reaches the
  // output.
  for (int k = 0; k < 401; ++k) deep = list({deep});
  std::string expected = std::string(400, '[') + "null" + std::string(400, ']');
  EXPECT_EQ(out_text(deep), expected);

  // Cycles survive: break them so the test does not leak.
  seq_items(twice).clear();
  dict_pairs(d).clear();
}

TEST(JsonToInputList, ArraysObjectsAndTheRest) {
  // Numbers are sorted by range: an integer within 64 bits stays an integer, 9223372036854775808
  // is one too large and becomes a real, and 1e400 exceeds a double and stays JSON. Strings become
  // text; null, booleans, arrays and objects stay JSON.
  const auto items =
      json_to_input_list(InputValue::json(j(R"([1, 2.5, -3, 1e400, 9223372036854775808, "x", null,
                                                [1], {"a": 1}, true])")));
  ASSERT_TRUE(items);
  // Must hold before the elements are indexed below.
  ASSERT_EQ(items->size(), 10u);
  EXPECT_EQ((*items)[0], InputValue::integer(1));
  EXPECT_EQ((*items)[1], InputValue::real(2.5));
  EXPECT_EQ((*items)[2], InputValue::integer(-3));
  EXPECT_EQ((*items)[3], InputValue::json(j("1e400")));
  EXPECT_EQ((*items)[4], InputValue::real(9223372036854775808.0));
  EXPECT_EQ((*items)[5], InputValue::text("x"));
  EXPECT_EQ((*items)[6], InputValue::json(Json()));
  EXPECT_EQ((*items)[7], InputValue::json(j("[1]")));
  EXPECT_EQ((*items)[8], InputValue::json(j(R"({"a": 1})")));
  EXPECT_EQ((*items)[9], InputValue::json(Json::boolean(true)));

  // An object yields its keys in document order, b before a, and its values are dropped.
  const auto keys = json_to_input_list(InputValue::json(j(R"({"b": 0, "a": [1]})")));
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (std::vector{InputValue::text("b"), InputValue::text("a")}));

  // An empty array is a valid, empty list, unlike the inputs below, which give no list at all.
  EXPECT_EQ(json_to_input_list(InputValue::json(j("[]"))), std::vector<InputValue>{});
  // Text is not parsed, even if it looks like an array, and a JSON string is not split at its
  // spaces.
  for (const InputValue& v : {InputValue::json(j("5")), InputValue::json(j("\"1 2\"")),
                              InputValue::json(Json()), InputValue::json(Json::boolean(false)),
                              InputValue::text("[1, 2]"), InputValue::integer(5),
                              InputValue::real(1.5)})
    EXPECT_FALSE(json_to_input_list(v)) << display_input_value(v);
}

}  // namespace
}  // namespace nuvo
