#include "figures/labels.h"

#include <gtest/gtest.h>

#include <limits>

#include "figures/plan.h"

namespace nuvo {
namespace {

Json j(std::string_view text) { return *parse_json(text); }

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
  EXPECT_EQ(json_short_text(Json::string(std::string(48, 'x'))), std::string(48, 'x'));
  EXPECT_EQ(json_short_text(Json::string(std::string(49, 'x'))), std::nullopt);
  EXPECT_EQ(json_short_text(Json::string("")), std::nullopt);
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
  for (const auto& [value, text] : inputs) EXPECT_EQ(input_value_text(value), text);
  EXPECT_EQ(integer_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(FigureTexts, NumbersAndComplexValues) {
  EXPECT_EQ(json_finite_numbers(j("[1, 2.5]").items()), (std::vector<double>{1.0, 2.5}));
  EXPECT_EQ(json_finite_numbers(j("[1, \"2\"]").items()), std::nullopt);
  EXPECT_EQ(json_finite_numbers(j("[1e400]").items()), std::nullopt);
  EXPECT_EQ(json_finite_numbers(j("[]").items()), std::vector<double>{});

  EXPECT_EQ(complex_text(0.5, -0.866), "0.5 - 0.866i");
  EXPECT_EQ(complex_text(2, -0.0), "2");
  EXPECT_EQ(complex_text(1, 2.5), "1 + 2.5i");
  EXPECT_EQ(complex_parts(j(R"({"re": 1, "im": "2"})")), std::nullopt);
  EXPECT_EQ(complex_parts(j(R"({"im": 2, "re": 1})")), (std::pair{1.0, 2.0}));
  EXPECT_EQ(complex_parts(j(R"({"re": 1})")), std::nullopt);
  EXPECT_EQ(complex_parts(j("3")), (std::pair{3.0, 0.0}));
  EXPECT_EQ(complex_parts(j("1e999")), std::nullopt);
}

}  // namespace
}  // namespace nuvo
