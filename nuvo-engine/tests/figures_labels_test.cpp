/*
 * Pins the exact strings and optional results of the helpers that turn values, names and
 * descriptions into figure text. The first tests cover shortening and the conversion of JSON,
 * inputs and complex numbers; the later ones cover axis labels, letter case, trailing indexes,
 * parentheticals and value lists. Inputs that a helper cannot render are expected as nullopt,
 * which is kept apart from an empty result. The tests share no state, only the JSON parsing
 * helper, so they can run in any order.
 */
#include "figures/labels.h"

#include <gtest/gtest.h>

#include <limits>

#include "figures/plan.h"

namespace nuvo {
namespace {

// The parse result is dereferenced unchecked, so the literal must be valid JSON.
Json j(std::string_view text) { return *parse_json(text); }

// The limit includes the three dots: "abcdef" at 5 keeps two characters, while "abcde" fits
// exactly and stays whole. White space left before the dots is dropped, so "a bcdef" gives "a..."
// with only four characters.
TEST(FigureTexts, TruncateText) {
  const struct {
    std::string_view text;
    std::size_t n;
    std::string_view cut;
  } cases[] = {
      {"abcde", 5, "abcde"},   {"abcdef", 5, "ab..."}, {"a bcdef", 5, "a..."},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 5, "\u00e9\u00e9..."},  // counted in characters
      {"a\u3000bcdef", 5, "a..."},                                      // Unicode white space goes too
  };
  for (const auto& [text, n, cut] : cases) EXPECT_EQ(truncate_text(text, n), cut) << text;
}

TEST(FigureTexts, ShortTextsOfValues) {
  // 48 characters is the longest string accepted; one more gives no text at all rather than a
  // shortened one.
  EXPECT_EQ(json_short_text(Json::string(std::string(48, 'x'))), std::string(48, 'x'));
  EXPECT_EQ(json_short_text(Json::string(std::string(49, 'x'))), std::nullopt);
  EXPECT_EQ(json_short_text(Json::string("")), std::nullopt);
  // Booleans read as words here, whereas input_value_text below gives "true" for the same JSON
  // value.
  EXPECT_EQ(json_short_text(j("true")), "yes");
  EXPECT_EQ(json_short_text(j("false")), "no");
  EXPECT_EQ(json_short_text(j("1")), std::nullopt);

  const struct {
    InputValue value;
    std::optional<std::string> text;
  } inputs[] = {
      {InputValue::real(0.1), "0.1"},     {InputValue::real(2.0), "2.0"},
      {InputValue::integer(-7), "-7"},    {InputValue::text("AR(2)"), "AR(2)"},
      {InputValue::json(j("true")), "true"}, {InputValue::json(j("\"s\"")), "s"},
      {InputValue(), std::nullopt},       {InputValue::json(j("[1]")), std::nullopt},
      {InputValue::json(j("3")), std::nullopt},
  };
  // A whole real keeps its ".0", which tells it from an integer. An empty input, a JSON array and
  // a JSON number have no text.
  for (const auto& [value, text] : inputs) EXPECT_EQ(input_value_text(value), text);
  // The smallest 64-bit integer has no positive counterpart, so negating it before printing would
  // overflow.
  EXPECT_EQ(integer_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(FigureTexts, NumbersAndComplexValues) {
  EXPECT_EQ(json_finite_numbers(j("[1, 2.5]").items()), (std::vector<double>{1.0, 2.5}));
  // One element that is not a number rejects the whole list; the string "2" is not converted.
  EXPECT_EQ(json_finite_numbers(j("[1, \"2\"]").items()), std::nullopt);
  // 1e400 is valid JSON but lies beyond the range of a double, so it counts as not finite.
  EXPECT_EQ(json_finite_numbers(j("[1e400]").items()), std::nullopt);
  // An empty list succeeds with no numbers, unlike the nullopt of a rejected list.
  EXPECT_EQ(json_finite_numbers(j("[]").items()), std::vector<double>{});

  // The sign of the imaginary part becomes the operator and its magnitude follows. A zero part,
  // even a negative zero, is left out.
  EXPECT_EQ(complex_text(0.5, -0.866), "0.5 - 0.866i");
  EXPECT_EQ(complex_text(2, -0.0), "2");
  EXPECT_EQ(complex_text(1, 2.5), "1 + 2.5i");
  // An object needs both parts as numbers, in either key order; a plain finite number gets an
  // imaginary part of 0.
  EXPECT_EQ(complex_parts(j(R"({"re": 1, "im": "2"})")), std::nullopt);
  EXPECT_EQ(complex_parts(j(R"({"im": 2, "re": 1})")), (std::pair{1.0, 2.0}));
  EXPECT_EQ(complex_parts(j(R"({"re": 1})")), std::nullopt);
  EXPECT_EQ(complex_parts(j("3")), (std::pair{3.0, 0.0}));
  EXPECT_EQ(complex_parts(j("1e999")), std::nullopt);
}

}  // namespace
}  // namespace nuvo

namespace nuvo {
namespace {

TEST(FigureLabels, SeriesAxisLabels) {
  const std::vector<OutputEntry> outputs{{"phi_hat", "1", "", Json::real(0.5)},
                                         {"path", "kg", "forecast value", Json::array()},
                                         {"long", "m", std::string(60, 'q'), Json::real(1)}};
  // With an empty description the name is the label, and the unit "1" is not shown.
  EXPECT_EQ(series_axis_label(outputs, {"phi_hat", std::nullopt}), "phi_hat");
  // The selector counts from 0 and the label from 1, so index 1 reads "entry 2".
  EXPECT_EQ(series_axis_label(outputs, {"path", 1}), "Forecast value, entry 2 (kg)");
  EXPECT_EQ(series_axis_label(outputs, {"long", std::nullopt}), "Q" + std::string(59, 'q') + " (m)");  // whole
  // A name with no matching output still gets a label, made from the name itself.
  EXPECT_EQ(series_axis_label(outputs, {"absent", std::nullopt}), "Absent");
}

TEST(FigureLabels, CaseOfTheFirstLetter) {
  const struct {
    std::string_view text;
    std::string_view capitalized;
  } capitals[] = {{"", ""},
                  {"forecast", "Forecast"},
                  {"\u00dfe", "SSe"},
                  {"\u00e9t\u00e9", "\u00c9t\u00e9"},
                  {"\u00b4x", "\u00b4x"},
                  {"1st", "1st"},
                  {"steady-state gain", "Steady-state gain"},
                  {"mean, by season", "Mean, by season"},
                  // A symbol's case is its meaning: symbols and formulas stay.
                  {"phi_1", "phi_1"},
                  {"phi", "phi"},
                  {"mu + phi^h (x_n - mu)", "mu + phi^h (x_n - mu)"},
                  {"c / (1 - phi)", "c / (1 - phi)"},
                  {"b0 + b1 T + b2 T^2", "b0 + b1 T + b2 T^2"},
                  {"c = level stationarity", "c = level stationarity"},
                  {"r_xy at that lag", "r_xy at that lag"},
                  {"k with the largest |S_k|", "k with the largest |S_k|"},
                  {"x", "x"},
                  {"median(x) - slope", "median(x) - slope"},
                  {"lag-", "lag-"}};
  // Capitalizing can change the number of letters, as the sharp s becoming "SS" shows, so the
  // result cannot be assumed to match the input letter for letter.
  for (const auto& [text, capitalized] : capitals) EXPECT_EQ(capitalize_first(text), capitalized) << text;

  const struct {
    std::string_view text;
    std::string_view lowered;
  } words[] = {{"Forecast value", "forecast value"},
               {"AR coefficient", "AR coefficient"},
               {"X", "X"},
               {"Value, mean", "Value, mean"},
               {"McLeod statistic", "McLeod statistic"},
               {" Forecast", " Forecast"},
               {"\u00c9cart type", "\u00e9cart type"},
               {"Mean", "mean"}};
  // Capitals later in the word ("AR", "McLeod"), a single letter, a comma right after the word or
  // a leading space all leave the text unchanged.
  for (const auto& [text, lowered] : words) EXPECT_EQ(lowercase_leading_word(text), lowered) << text;
}

TEST(FigureLabels, TrailingIndexOfAnEntryOrACell) {
  const struct {
    const char* label;
    // Offset of the comma before the index, so cutting there leaves the bare label: "the series"
    // has 10 characters. It is npos unless a numeric index ends the text.
    std::size_t start;
  } cases[] = {
      {"the series, entry 3", 10},
      {"the grid, row 2 column 1", 8},
      {"the series, entry of x", std::string_view::npos},
      {"the series, entry 3 (kg)", std::string_view::npos},
      {"mass", std::string_view::npos},
  };
  for (const auto& c : cases) EXPECT_EQ(trailing_index_start(c.label), c.start) << c.label;
}

TEST(FigureLabels, ParentheticalsAndValueLists) {
  EXPECT_EQ(strip_trailing_parenthetical("Mean (of the series)"), "Mean");
  EXPECT_EQ(strip_trailing_parenthetical("f(x)"), "f(x)");
  EXPECT_EQ(strip_trailing_parenthetical("Mean (a) b"), "Mean (a) b");
  // Only the last group goes; the one before it stays even though it then ends the text.
  EXPECT_EQ(strip_trailing_parenthetical("a (b) (c)"), "a (b)");
  EXPECT_EQ(strip_trailing_parenthetical("the series, oldest first (at least p + 2 values)"),
            "the series, oldest first");
  // Only a remark after a word goes; a parenthesis of a formula stays.
  for (const std::string_view whole : {" (x)", "the constant c, (default 0)", "mu + phi^h (x_n - mu)",
                                       "sigma^2 (1 - phi^(2h)) / (1 - phi^2)", "c / (1 - phi)",
                                       "a e^(b (n + h))", "b0 + b1 (n + h)", "F + alpha (x - F)",
                                       "x_n - mu (centred)", "a) (b)", "(a (b)"})
    EXPECT_EQ(strip_trailing_parenthetical(whole), whole);

  const std::vector<std::string> labels{"a", "b", "c"};
  const std::vector<std::optional<double>> values{1.23456, std::nullopt};
  // The values set the length of the list: label "c" has no value and gets no text, while a
  // nullopt value still gets its line.
  EXPECT_EQ(value_list_texts(labels, values), (std::vector<std::string>{"a: 1.235", "b: no answer"}));
  // Values that read alike at 4 digits get the digits that tell them apart.
  const std::vector<std::optional<double>> near{-1099.99, -1099.98, std::nullopt};
  // At 4 digits both values would read -1100; 6 digits separate them. The missing value does not
  // affect that choice.
  EXPECT_EQ(value_list_texts(labels, near),
            (std::vector<std::string>{"a: -1099.99", "b: -1099.98", "c: no answer"}));
}

}  // namespace
}  // namespace nuvo
