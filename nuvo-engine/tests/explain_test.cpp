/*
 * Checks how an explanation template is filled from a result object, from the inside out:
 * format_value_text renders one JSON value, parse_placeholder reads what follows a "{", and
 * fill_explanation looks the names up and inserts the text. An empty optional means different
 * things: from parse_placeholder it leaves the brace as plain text, while a value that cannot be
 * found or shown drops the whole explanation.
 */
#include "explain.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nuvo {
namespace {

// Bad JSON marks the test failed but yields a default Json, so the remaining rows still run.
Json j(std::string_view text) {
  auto r = parse_json(text);
  if (!r) ADD_FAILURE() << "bad JSON in test: " << text;
  return r ? std::move(*r) : Json();
}

std::optional<std::string> fill(std::string_view tmpl, std::string_view result) {
  return fill_explanation(tmpl, j(result));
}

// A number written as an integer keeps all its digits, and its zero loses the minus; one with a
// point or exponent gets six significant digits. An object counts as complex when re and im are
// its sole keys, in either order. A null at any depth leaves the whole value without text.
TEST(FormatValueText, Table) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"2.50", "2.5"},
      {"12345678901234567890", "12345678901234567890"},
      {"-0", "0"},
      {"-0.0", "-0"},
      {"1234567.5", "1.23457e+06"},
      {"3.141592653589793", "3.14159"},
      {"1e-7", "1e-07"},
      {"2.0", "2"},
      {"1E2", "100"},
      {"1e400", "inf"},
      {"true", "yes"},
      {"false", "no"},
      {R"("it's")", "it's"},
      {R"(["a", 1.5])", "[a, 1.5]"},
      {"[]", "[]"},
      {R"({"re": 1.5, "im": -2})", "1.5 - 2i"},
      {R"({"re": 3, "im": 0})", "3 + 0i"},
      {R"({"re": 0, "im": -0.0})", "0 - 0i"},
      {R"({"im": 2, "re": 1234567.5})", "1.23457e+06 + 2i"},
      {R"({"re": "1", "im": 2})", std::nullopt},  // a complex needs two numbers
      {R"({"re": 1, "im": 2, "x": 3})", "{re: 1, im: 2, x: 3}"},
      {R"({"a": 1})", "{a: 1}"},
      {R"({"a": {"b": [true]}})", "{a: {b: [yes]}}"},
      {"[1, null]", std::nullopt},
      {R"({"a": null})", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_value_text(j(value)), text) << value;
}

// The input starts just after "{", and the last field counts the characters up to and including
// "}": "out:mean}" is 9. In "unit:x}}" the count of 7 leaves the second brace to the text.
TEST(ParsePlaceholder, Table) {
  const std::pair<const char*, std::optional<Placeholder>> cases[] = {
      {"out:mean} rest", Placeholder{PlaceholderKind::Out, "mean", 9}},
      {"in:_h2}", Placeholder{PlaceholderKind::In, "_h2", 7}},
      {"val:acf_k}", Placeholder{PlaceholderKind::Val, "acf_k", 10}},
      {"unit:x}}", Placeholder{PlaceholderKind::Unit, "x", 7}},
      {"x} and {in:a}", std::nullopt},  // the kind runs to the first ":" anywhere
      {"in:a b}", std::nullopt},
      {"in:}", std::nullopt},
      {"in:2a}", std::nullopt},
      {"In:a}", std::nullopt},
      {"in:a", std::nullopt},
      {"in", std::nullopt},
      {"in:\xc3\xa9}", std::nullopt},
  };
  for (const auto& [rest, expected] : cases) EXPECT_EQ(parse_placeholder(rest), expected) << rest;
}

// A unit follows its value after a space, except "1" and null, which add nothing.
TEST(FillExplanation, Templates) {
  const char* mean = "The stationary mean is {out:mean}.";
  EXPECT_EQ(fill(mean, R"({"outputs": {"mean": {"value": 50, "unit": "1"}}})"),
            "The stationary mean is 50.");
  EXPECT_EQ(fill(mean, R"({"outputs": {"mean": {"value": 50, "unit": "kg"}}})"),
            "The stationary mean is 50 kg.");
  EXPECT_EQ(fill(mean, R"({"outputs": {"mean": {"value": 50, "unit": null}}})"),
            "The stationary mean is 50.");
  EXPECT_EQ(fill(mean, R"({"outputs": {"mean": {"value": 50, "unit": 2}}})"),
            "The stationary mean is 50 2.");  // a unit that is no text: its JSON text

  const char* full =
      "The stationary mean is {out:mean}, the variance is {out:variance}, and the "
      "lag-{val:k} autocorrelation is {out:acf_k}.";
  // The outputs have no k, so {val:k} falls back to the inputs.
  EXPECT_EQ(fill(full, R"({"inputs": {"k": {"value": 2}},
                           "outputs": {"mean": {"value": 50.0}, "variance": {"value": 1234567.5},
                                       "acf_k": {"value": 0.49}}})"),
            "The stationary mean is 50, the variance is 1.23457e+06, and the lag-2 "
            "autocorrelation is 0.49.");
}

TEST(FillExplanation, Lookups) {
  const char* both = R"({"inputs": {"h": {"value": 3}}, "outputs": {"h": {"value": 9}}})";
  const char* input_only = R"({"inputs": {"h": {"value": 3, "unit": "s"}}})";
  EXPECT_EQ(fill("{val:h}", both), "9");  // outputs first
  EXPECT_EQ(fill("{val:h}", input_only), "3 s");
  EXPECT_EQ(fill("{in:h}", both), "3");
  EXPECT_EQ(fill("{out:h}", input_only), std::nullopt);  // "out" never looks at inputs
  // In the same way, "in" does not fall back to the outputs.
  EXPECT_EQ(fill("{in:h}", R"({"outputs": {"h": {"value": 9}}})"), std::nullopt);
  EXPECT_EQ(fill("{unit:h}", input_only), "s");
  EXPECT_EQ(fill("{in:H}", input_only), std::nullopt);  // names are case-sensitive
  // An entry found among the outputs that is no object fails; inputs are not tried.
  EXPECT_EQ(fill("{val:h}", R"({"inputs": {"h": {"value": 3}}, "outputs": {"h": 9}})"),
            std::nullopt);
  // Maps that are missing or not objects count as empty.
  EXPECT_EQ(fill("{in:h}", R"({"inputs": [1]})"), std::nullopt);
  // A result that is no object does not matter here, since no name is looked up.
  EXPECT_EQ(fill("no placeholders", "null"), "no placeholders");
}

TEST(FillExplanation, FailuresAndPlainBraces) {
  const char* x = R"({"inputs": {"a": {"value": "A"}},
                      "outputs": {"x": {"value": 1, "unit": "1"}, "y": {"value": 1},
                                  "z": {"value": 1, "unit": null}, "n": {"value": null},
                                  "m": {"unit": "kg"}, "b": {"value": [1, null]}}})";
  // {unit:x} fails on the unit "1", although {out:x} would leave that unit out and succeed. The
  // last two templates show that one failure discards the text wherever it stands.
  for (const char* t : {"{unit:x}", "{unit:y}", "{unit:z}", "{out:n}", "{out:m}", "{out:b}",
                        "{out:missing} and {in:a}", "{in:a} and {out:missing}"})
    EXPECT_EQ(fill(t, x), std::nullopt) << t;

  // Braces that open no valid placeholder are copied as they are. In "{{in:a}}" the first "{" is
  // copied, the second opens the placeholder, and the final "}" remains, giving "{A}".
  const std::pair<const char*, const char*> plain[] = {
      {"{x} and {in:a}", "{x} and A"},
      {"{in:a b} {in:}", "{in:a b} {in:}"},
      {"{{in:a}}", "{A}"},
      {"{in:a", "{in:a"},
      {"{", "{"},
      {"set {1, 2}: {in:a}", "set {1, 2}: A"},
  };
  for (const auto& [t, filled] : plain) EXPECT_EQ(fill(t, x), filled) << t;
}

}  // namespace
}  // namespace nuvo
