/*
 * Checks how an input value, typed as text, read from JSON or given as a number, becomes the
 * native value its declared type asks for, and which exact sentence a refusal carries. Small
 * builders make the values and specs; two helpers pass them to coerce_input and reduce the result
 * to a sentence or to a native value, so that most tests are plain tables. The refusals come
 * first, then the accepted forms of each type, and last the number reader called directly. Refusal
 * sentences are compared word for word, so rewording one in the engine means changing its row
 * here.
 */
#include "engine/coerce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace nuvo {
namespace {

// These short builders keep the origin of a value visible in the tables, which matters because the
// same digits can be treated differently: the text 10000000000000000 is read exactly, while a
// float is refused once it passes 2^53.
InputValue T(std::string text) { return InputValue::text(std::move(text)); }
InputValue I(std::int64_t n) { return InputValue::integer(n); }
InputValue F(double x) { return InputValue::real(x); }
// A request input given as JSON text, read as a request's input is read.
InputValue J(std::string_view json) { return json_to_input(*parse_json(json)); }
// A bare JSON string or number, which only direct callers build.
InputValue bare_string(std::string text) { return InputValue::json(Json::string(std::move(text))); }
InputValue bare_number(std::string_view text) { return InputValue::json(Json::number(text)); }

// Limits, bounds and choices stay as a new InputSpec has them; the symbol is what each refusal
// sentence starts with, as in "h: must be at least 1, got 0".
InputSpec spec(std::string symbol, std::string type) {
  InputSpec s;
  s.symbol = std::move(symbol);
  s.type = std::move(type);
  return s;
}

// The spec is taken by value, so a shared one such as x can be limited for a single row without
// changing the rows after it. An absent limit leaves that side open.
InputSpec with_lengths(InputSpec s, std::optional<std::uint64_t> min, std::optional<std::uint64_t> max) {
  s.min_length = min;
  s.max_length = max;
  return s;
}

// Each InputBound holds a number and its written form; keep the two in agreement when adding one.
InputSpec with_bounds(InputSpec s, std::optional<InputBound> min, std::optional<InputBound> max) {
  s.min = std::move(min);
  s.max = std::move(max);
  return s;
}

InputSpec regression() {
  InputSpec s = spec("regression", "choice");
  // The refusal lists the choices in this declared order: "one of c, ct, n".
  s.choices = {"c", "ct", "n"};
  return s;
}

// Cannot be confused with a real sentence, since those begin with the input's symbol and a colon.
constexpr const char* kShape = "<shape failure>";

// The refusal's sentence, kShape for a shape failure, or "accepted".
std::string refusal(const InputSpec& s, const InputValue& value) {
  const CoerceResult result = coerce_input(s, value);
  if (result) return "accepted";
  // An error without a message is how a shape failure is told apart from a broken rule.
  return result.error().message.value_or(kShape);
}

NativeInput accepted(const InputSpec& s, const InputValue& value) {
  CoerceResult result = coerce_input(s, value);
  if (!result) {
    // GoogleTest's fatal assertions need a function returning void, so this records the failure
    // and returns a placeholder to let the caller go on to its remaining rows.
    ADD_FAILURE() << display_input_value(value) << ": " << result.error().message.value_or(kShape);
    return NativeInput::boolean(false);
  }
  return std::move(*result);
}

// One row of the table below: the declared input, the value given for it and the whole sentence
// expected back.
struct Refusal {
  InputSpec spec;
  InputValue value;
  const char* message;
};

TEST(CoerceInput, EveryRuleMessage) {
  const InputSpec h = spec("h", "integer");
  const InputSpec x = spec("x", "vector");
  const InputSpec g = spec("g", "edges");
  // Several rows fix an order of checks. The value 1 breaks both the minimum 1.5 and the maximum
  // 0, and the minimum is the one reported; in "1 2; x" the bad item is reported before the uneven
  // rows. Lengths count characters, so one accented letter is 1 although it takes two bytes. A
  // value refused by a bound is shown with six significant digits: 1234567 becomes 1.23457e+06.
  const Refusal cases[] = {
      // dispatch
      {spec("x", "number"), T("1"), "x: unknown input type 'number'"},
      {spec("x", ""), T("1"), "x: unknown input type ''"},
      {spec("x", "Vector"), T("1"), "x: unknown input type 'Vector'"},
      // text
      {with_lengths(spec("s", "text"), std::nullopt, 3), T("abcd"), "s: allows at most 3 entries, got 4"},
      {with_lengths(spec("s", "text"), 2, std::nullopt), T("\u00e9"), "s: needs at least 2 entries, got 1"},
      {spec("s", "text"), I(5), "s: expected text, got 5"},
      {spec("s", "text"), J("null"), "s: expected text, got None"},
      // choice
      {regression(), T("x"), "regression: one of c, ct, n; got 'x'"},
      {regression(), F(1.0), "regression: one of c, ct, n; got 1.0"},
      {spec("k", "choice"), T(""), "k: one of ; got ''"},
      // boolean
      {spec("b", "boolean"), T("on"), "b: expected true or false, got 'on'"},
      {spec("b", "boolean"), F(1.0), "b: expected true or false, got 1.0"},
      {spec("b", "boolean"), J("null"), "b: expected true or false, got None"},
      {spec("b", "boolean"), I(2), "b: expected true or false, got 2"},
      // integer
      {h, J("true"), "h: expected a whole number, got True"},
      {h, T("2.5"), "h: expected a whole number written exactly, got '2.5'"},
      {h, F(2.5), "h: expected a whole number written exactly, got 2.5"},
      {h, T("1e16"), "h: expected a whole number written exactly, got '1e16'"},
      {h, F(9007199254740994.0), "h: expected a whole number written exactly, got 9007199254740994.0"},
      {h, T("99999999999999999999"), "h: expected a whole number written exactly, got '99999999999999999999'"},
      {h, bare_number("1.5"), "h: expected a whole number written exactly, got 1.5"},
      {h, T("true"), "h: 'true' is not a number"},
      {h, J("null"), "h: None is not a number"},
      {h, bare_number("1e400"), "h: 1e400 is too large for double precision"},
      {h, J("1e999"), "h: 1e999 is too large for double precision"},
      {h, T("inf"), "h: 'inf' is not a finite number"},
      {with_bounds(h, InputBound{1, "1"}, std::nullopt), I(0), "h: must be at least 1, got 0"},
      {with_bounds(h, std::nullopt, InputBound{10, "10"}), I(1234567), "h: must be at most 10, got 1.23457e+06"},
      {with_bounds(h, InputBound{1.5, "1.5"}, InputBound{0, "0"}), T("1"), "h: must be at least 1.5, got 1"},
      // number rule, through the items of a vector
      {x, J(R"([1, "abc"])"), "x: 'abc' is not a number"},
      {x, T("1 2,5 abc"), "x: 'abc' is not a number"},
      {x, J("[true]"), "x: expected a number, got True"},
      {x, J("[null]"), "x: None is not a number"},
      {x, J("[[1, 2]]"), "x: [1, 2] is not a number"},
      {x, J(R"([{"a": 1}])"), "x: {'a': 1} is not a number"},
      {x, J("[1e999]"), "x: 1e999 is too large for double precision"},
      {x, J("[1, -1e999]"), "x: -1e999 is too large for double precision"},
      {x, T("1, 1e999"), "x: '1e999' is too large for double precision"},
      {x, T("nan"), "x: 'nan' is not a finite number"},
      {x, T("-Infinity"), "x: '-Infinity' is not a finite number"},
      // read again without separators, still quoted as typed
      {x, J(R"(["1,5x"])"), "x: '1,5x' is not a number"},
      {x, T("\u2212inf"), "x: '\u2212inf' is not a finite number"},
      {with_lengths(x, 1, std::nullopt), T(""), "x: needs at least 1 entries, got 0"},
      {with_lengths(x, std::nullopt, 2), T("1 2 3"), "x: allows at most 2 entries, got 3"},
      // matrix
      {spec("m", "matrix"), T("1 2; 3"), "m: expected a rectangular matrix (rows of equal length)"},
      {spec("m", "matrix"), T(""), "m: expected a rectangular matrix (rows of equal length)"},
      {spec("m", "matrix"), T("[[]]"), "m: expected a rectangular matrix (rows of equal length)"},
      {spec("m", "matrix"), J("[]"), "m: expected a rectangular matrix (rows of equal length)"},
      {spec("m", "matrix"), T("1 2; x"), "m: 'x' is not a number"},  // items are read before the shape
      // edges
      {g, T("A-B, B-C 2"), "g: give a weight for every edge or for none"},
      {g, J(R"([["A", "B"], ["B", "C", 3]])"), "g: give a weight for every edge or for none"},
      {g, T("A:B"), "g: cannot read the edge 'A:B'; write 'A-B 4' or 'A B 4'"},
      {g, T("A-B; A:B ; C-D"), "g: cannot read the edge 'A:B'; write 'A-B 4' or 'A B 4'"},
      {g, J(R"([["A"]])"), "g: each edge is (u, v) or (u, v, weight); got ['A']"},
      {g, J(R"([["A", "B", 1, 2]])"), "g: each edge is (u, v) or (u, v, weight); got ['A', 'B', 1, 2]"},
      {g, J(R"([["A", " "]])"), "g: an edge needs two node names; got ['A', ' ']"},
      {g, J(R"([["A", "B", "x"]])"), "g: 'x' is not a number"},
      {g, J(R"([["A", "B", true]])"), "g: expected a number, got True"},
      {g, T("A - B 1.2.3"), "g: '1.2.3' is not a number"},
      {with_lengths(g, 1, std::nullopt), T(""), "g: needs at least 1 entries, got 0"},
      {with_lengths(g, std::nullopt, 1), T("A-B, B-C"), "g: allows at most 1 entries, got 2"},
  };
  // The comparison is by content, as the refusal is a std::string. The type and value are added to
  // a failure because many rows share a symbol.
  for (const Refusal& c : cases)
    EXPECT_EQ(refusal(c.spec, c.value), c.message) << c.spec.type << " " << display_input_value(c.value);
}

// A refusal quotes at most 60 characters of what was typed, then "…" and
// the whole length; 60 characters are still quoted whole.
TEST(CoerceInput, LongTextsAreQuotedShort) {
  const std::string a60(60, 'a');
  // The ellipsis stands inside the closing quote, and the full length follows in parentheses
  // outside it.
  const std::string shown = "'" + a60 + "\u2026'";
  const InputSpec x = spec("x", "vector");
  const InputSpec g = spec("g", "edges");
  // The messages are assembled at run time, so this row type holds a std::string where Refusal
  // holds a plain literal.
  const struct Echo {
    InputSpec spec;
    InputValue value;
    std::string message;
  } cases[] = {
      {x, T(a60), "x: '" + a60 + "' is not a number"},
      {x, T(a60 + "a"), "x: " + shown + " (61 characters) is not a number"},
      {x, T("1 " + a60 + "\u00e9\u00e9"), "x: " + shown + " (62 characters) is not a number"},
      {x, T(std::string(1'234'567, 'a')), "x: " + shown + " (1,234,567 characters) is not a number"},
      {x, T("1e" + std::string(80, '9')), "x: '1e" + std::string(58, '9') + "\u2026' (82 characters) is too large for double precision"},
      {x, J("[1e" + std::string(80, '9') + "]"), "x: 1e" + std::string(58, '9') + "\u2026 (82 characters) is too large for double precision"},
      {spec("h", "integer"), J(R"([")" + a60 + R"("])"), "h: ['" + a60.substr(0, 58) + "\u2026 (64 characters) is not a number"},
      {regression(), T(a60 + "bc"), "regression: one of c, ct, n; got " + shown + " (62 characters)"},
      {g, T("A:" + a60), "g: cannot read the edge 'A:" + a60.substr(0, 58) + "\u2026' (62 characters); write 'A-B 4' or 'A B 4'"},
  };
  for (const Echo& c : cases) EXPECT_EQ(refusal(c.spec, c.value), c.message) << c.spec.type;
}

TEST(CoerceInput, ShapeFailuresHaveNoSentence) {
  // These values have the wrong structure for their type, not a wrong entry. A bare JSON string is
  // one of them for a vector, although the same "1 2" as typed text would be split into two
  // numbers, and a flat list is no matrix because its items are not rows.
  const std::pair<const char*, InputValue> cases[] = {
      {"vector", I(5)},
      {"vector", J("null")},
      {"vector", bare_string("1 2")},
      {"matrix", J("[1, 2]")},
      {"matrix", F(1.0)},
      {"edges", I(1)},
      {"edges", J("[1]")},
  };
  for (const auto& [type, value] : cases)
    EXPECT_EQ(refusal(spec("m", type), value), kShape) << type << " " << display_input_value(value);
}

TEST(CoerceInput, Text) {
  // The limits 1 to 3 are chosen so that the next two values sit exactly at the maximum: " a "
  // counts its blanks, and the accented word has three characters but five bytes.
  const InputSpec s = with_lengths(spec("s", "text"), 1, 3);
  EXPECT_EQ(accepted(s, T(" a ")), NativeInput::text(" a "));  // not trimmed
  EXPECT_EQ(accepted(s, T("\u00e9t\u00e9")), NativeInput::text("\u00e9t\u00e9"));  // three characters
  // A bare JSON string is taken as it is, without the length limits.
  EXPECT_EQ(accepted(s, bare_string("abcdef")), NativeInput::text("abcdef"));
}

TEST(CoerceInput, Choice) {
  // Blanks around the text and its case are ignored, yet the result is the spelling in the spec,
  // "ct".
  for (const char* text : {"CT", " ct ", "cT\t"}) EXPECT_EQ(accepted(regression(), T(text)), NativeInput::text("ct"));
  InputSpec s = spec("m", "choice");
  s.choices = {"Holt", "1", "\u00c9t\u00e9"};
  EXPECT_EQ(accepted(s, T("HOLT")), NativeInput::text("Holt"));  // the choice as declared
  // The integer is matched through its text, "1".
  EXPECT_EQ(accepted(s, I(1)), NativeInput::text("1"));
  EXPECT_EQ(accepted(s, T("\u00e9T\u00c9")), NativeInput::text("\u00c9t\u00e9"));  // Unicode lower case
}

TEST(CoerceInput, Boolean) {
  const InputSpec b = spec("b", "boolean");
  // Words are trimmed and compared without case. The integers 1 and 0 count as true and false, but
  // 2, the float 1.0 and the word "on" are refused, as the table of messages shows.
  const std::pair<InputValue, bool> cases[] = {
      {T(" Yes "), true}, {T("TRUE"), true},  {T("1"), true},  {I(1), true},       {J("true"), true},
      {T("0"), false},    {T("no"), false},   {T("False"), false}, {I(0), false}, {J("false"), false},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(accepted(b, value), NativeInput::boolean(expected)) << display_input_value(value);
}

TEST(CoerceInput, Integer) {
  // The bounds are wide enough for the whole table: -10 lets -7 through, and 1e17 lets
  // 10000000000000000 through.
  const InputSpec h = with_bounds(spec("h", "integer"), InputBound{-10, "-10"}, InputBound{1e17, "1e17"});
  // Plain digits are read exactly, so they may pass 2^53. A float is accepted up to
  // 9007199254740992.0, which is 2^53; the next double, 9007199254740994.0, is refused above
  // because it may stand for a neighbouring whole number.
  const std::pair<InputValue, std::int64_t> cases[] = {
      {T("1,000"), 1000},
      {T("1_000"), 1000},
      {T("+1000"), 1000},
      {T("1,5"), 15},  // a comma is a thousands separator wherever it stands
      {T("\u22125"), -5},
      {T(" -7 "), -7},
      {T("2.0"), 2},
      {F(2.0), 2},
      {F(-0.0), 0},
      {T("10000000000000000"), 10000000000000000},  // exact, past 2^53
      {F(9007199254740992.0), 9007199254740992},
      {I(42), 42},
      {bare_number("12"), 12},
      {bare_string("3"), 3},
      {T("1e1"), 10},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(accepted(h, value), NativeInput::integer(expected)) << display_input_value(value);
  // The full 64-bit range reads without bounds.
  EXPECT_EQ(accepted(spec("h", "integer"), T("-9223372036854775808")),
            NativeInput::integer(INT64_MIN));
  // A bare JSON number also reaches the lowest 64-bit value, far past 2^53, so its digits are used
  // and not a double made from them.
  EXPECT_EQ(accepted(spec("h", "integer"), bare_number("-9223372036854775808")),
            NativeInput::integer(INT64_MIN));
}

TEST(CoerceInput, Vector) {
  const InputSpec x = spec("x", "vector");
  // Commas, semicolons and blanks all separate items, so the typed "1,000" becomes 1 and "000",
  // which reads as 0. In a JSON list the items are already separate, and there "1,000" is one
  // thousand. A JSON object gives its keys in order, here 3 and 4, and its values are ignored.
  const std::pair<InputValue, std::vector<double>> cases[] = {
      {T("1, 2, 3"), {1, 2, 3}},
      {T("[1 2 3]"), {1, 2, 3}},
      {T("1;2;3"), {1, 2, 3}},
      {T("1,000"), {1, 0}},  // in a list the comma separates items
      {T("\u22121.5e3 1_000 .5"), {-1500, 1000, 0.5}},
      {J(R"({"3": 0, "4": 0})"), {3, 4}},
      {J(R"([1, 2.5, "3"])"), {1, 2.5, 3}},
      {J(R"(["1,000"])"), {1000}},  // a whole item keeps its thousands separator
      {T(""), {}},
      {J("[]"), {}},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(accepted(x, value), NativeInput::vector(expected)) << display_input_value(value);
}

TEST(CoerceInput, Matrix) {
  const InputSpec m = spec("m", "matrix");
  // Every form in the loop must give this same matrix. A semicolon at the end adds no empty row,
  // the string row "34" is taken character by character as 3 and 4, and an object used as a row
  // gives its keys.
  const NativeMatrix square{{1, 2}, {3, 4}};
  for (const InputValue& value : {T("1 2; 3 4;"), T("1,2;3,4"), T("[[1, 2], [3, 4]]"), T(" [[1 2] [3 4]] "),
                                  J(R"([[1, 2], "34"])"), J(R"([{"1": 0, "2": 0}, [3, 4]])")})
    EXPECT_EQ(accepted(m, value), NativeInput::matrix(square)) << display_input_value(value);
  // A single typed number makes a matrix of one row and one column, while the float 1.0 given
  // directly is a shape failure.
  EXPECT_EQ(accepted(m, T("5")), NativeInput::matrix({{5}}));
}

TEST(CoerceInput, Edges) {
  const InputSpec g = spec("g", "edges");
  // Commas and semicolons separate edges; a hyphen, an en dash or a blank separates the two names.
  // The last weight is written with the Unicode minus sign and still reads as -1.
  EXPECT_EQ(accepted(g, T("A-B 4, B\u2013C 2.5; C D \u22121")),
            NativeInput::edges({{"A", "B", 4.0}, {"B", "C", 2.5}, {"C", "D", -1.0}}));
  EXPECT_EQ(accepted(g, T("")), NativeInput::edges({}));
  // A two-letter string works as a pair of names, one per character. The empty braces mean no
  // weight, which is allowed because neither edge has one.
  EXPECT_EQ(accepted(g, J(R"(["AB", ["B", "C"]])")), NativeInput::edges({{"A", "B", {}}, {"B", "C", {}}}));
  // Names are trimmed and turned into display text, so 2 becomes "2" and true becomes "True"; the
  // weight goes through the number rule, which removes the thousands separator from "1,000".
  EXPECT_EQ(accepted(g, J(R"([[" A ", 2, "1,000"], [1.5, true, 0]])")),
            NativeInput::edges({{"A", "2", 1000.0}, {"1.5", "True", 0.0}}));
  // Names are plain texts of any value, None included.
  EXPECT_EQ(accepted(g, J(R"([[null, "B"]])")), NativeInput::edges({{"None", "B", {}}}));
}

TEST(CoerceNumber, BareJsonValues) {
  EXPECT_EQ(coerce_number(bare_string("1,000.5"), "x"), 1000.5);
  EXPECT_EQ(coerce_number(bare_number("2.50"), "x"), 2.5);
  // Since -0.0 equals 0.0 in a comparison, only the sign bit can show that the minus was kept.
  EXPECT_TRUE(std::signbit(*coerce_number(bare_number("-0"), "x")));
  // The refusal repeats the number's own digits; the value as a double would only show an
  // infinity.
  EXPECT_EQ(coerce_number(bare_number("-1e400"), "x").error(), "x: -1e400 is too large for double precision");
  EXPECT_EQ(coerce_number(bare_string("nan"), "x").error(), "x: 'nan' is not a finite number");
  // A float is shown without quotes, as -inf, whereas the text "nan" just above is quoted the way
  // it was given.
  EXPECT_EQ(coerce_number(F(-INFINITY), "x").error(), "x: -inf is not a finite number");
}

}  // namespace
}  // namespace nuvo
