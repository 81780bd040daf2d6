#include "figures/plan.h"

#include <gtest/gtest.h>

#include "engine/solve.h"
#include "figures/axes.h"
#include "text.h"
#include "figures_planner_fixture.h"
#include "figures_drawing_test_support.h"

namespace nuvo {
namespace {

using figures_test::output;

using figures_fixture::FigureModel;
using figures_fixture::json_input;

SeriesSelector whole(std::string name) { return {std::move(name), std::nullopt}; }

TEST(FigurePlanFront, AnswerSeries) {
  const struct {
    std::vector<OutputEntry> outputs;
    std::string primary;
    std::vector<SeriesSelector> series;
  } cases[] = {
      // Unit "1" admits no companions.
      {{output("forecast", "58.4", "1"), output("variance", "2.1", "1")}, "forecast", {whole("forecast")}},
      // Companions share the lead's unit and are within 30 times its size.
      {{output("a", "10", "m"), output("b", "200", "m"), output("c", "400", "m")}, "a", {whole("a"), whole("b")}},
      {{output("a", "1", "m"), output("b", "2", "m"), output("c", "3", "m"), output("d", "4", "m")},
       "c",
       {whole("c"), whole("a"), whole("b")}},
      {{output("a", "0", "m"), output("b", "2", "m")}, "a", {whole("a")}},
      {{output("a", "1", "m"), output("b", "2", "s")}, "zz", {whole("a")}},
      // Without a scalar, the first entries of a short list.
      {{output("path", "[1, 2, 3, 4, 5]")}, "", {{"path", 0}, {"path", 1}, {"path", 2}, {"path", 3}}},
      {{output("path", "[1, 2, 3, 4, 5, 6, 7]")}, "", {}},
      {{output("path", "[\"x\"]")}, "", {}},
      {{output("other", "[1]"), output("main", "[5, 6]")}, "main", {{"main", 0}, {"main", 1}}},
      {{output("n", "1e400"), output("s", "\"text\"")}, "n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(answer_series(c.outputs, c.primary), c.series) << c.outputs[0].name;
}

TEST(FigurePlanFront, TextOutput) {
  EXPECT_EQ(text_output_name(std::vector{output("n", "1"), output("model_form", "\"AR\""),
                                         output("order_exact", "\"2\""), output("verdict", "true")}),
            "verdict");
  EXPECT_EQ(text_output_name(std::vector{output("note", "\"\""), output("n", "1")}), std::nullopt);
}

TEST(FigurePlanFront, ValuePhrases) {
  const struct {
    OutputEntry entry;
    std::optional<std::string> phrase;
  } cases[] = {
      {output("x", "1234.5678", "kg"), "x = 1235 kg"},
      {output("x", "2", "1"), "x = 2"},
      {output("z", R"({"re": 0.5, "im": -0.866})", "kg"), "z = 0.5 - 0.866i"},
      {output("y", "[1, 2, 3, 4, 5]", "m"), "y = [1, 2, 3, 4, ...] m"},
      {output("y", "[0.5]"), "y = [0.5]"},
      {output("t", "\"up\"", "m"), "t = up"},
      {output("b", "false"), "b = no"},
      {output("n", "null"), std::nullopt},
      {output("e", "[]"), std::nullopt},
  };
  for (const auto& [entry, phrase] : cases) EXPECT_EQ(value_phrase(entry), phrase) << entry.name;
}

TEST(FigurePlanFront, Headlines) {
  const std::string long_text(60, 't');
  const std::string name34(29, 'n');  // "nnn... = 1.5" is 35 characters with the unit
  const struct {
    std::vector<OutputEntry> outputs;
    std::string primary;
    std::string headline;
  } cases[] = {
      {{output("forecast", "58.4", "1"), output("variance", "2.1")}, "forecast", "forecast = 58.4;  variance = 2.1"},
      // A first phrase of more than 34 characters stands alone.
      {{output(name34, "1.5", "kg"), output("v", "2")}, name34, name34 + " = 1.5 kg"},
      // A text without a phrase, then a list: the list's phrase alone.
      {{output("note", "\"" + long_text + "\""), output("y", "[1, 2]")}, "note", "y = [1, 2]"},
      // A value that is not a number is read beside the first number.
      {{output("regime", "\"high\""), output("p", "0.25")}, "regime", "regime = high;  p = 0.25"},
      {{output("regime", "\"" + std::string(48, 'r') + "\""), output("p", "0.25")},
       "regime",
       "p = 0.25;  regime = " + std::string(22, 'r') + "..."},
      // Lists give up entries until the line fits above the plot.
      {{output("forecast", "110.5"), output("forecasts", "[109.6, 110.2, 110.5]")},
       "forecast",
       "forecast = 110.5;  forecasts = [109.6, ...]"},
      {{output("first", "1.168"), output("indices", "[1.168, 0.839, 1.002, 0.9913]")},
       "first",
       "first = 1.168;  indices = [1.168, 0.839, ...]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plan_headline(c.outputs, c.primary, answer_series(c.outputs, c.primary)), c.headline);
  // An axis that reads the forecast to 7 digits: the forecast's numbers
  // carry them, the other output's as many as tell the two apart (6).
  const std::vector<OutputEntry> near{output("forecast", "-1099.97512"), output("level", "-1099.97031")};
  EXPECT_EQ(plan_headline(near, "forecast", answer_series(near, "forecast"), PreciseOutputs{{"forecast"}, 7, {}}),
            "forecast = -1099.975;  level = -1099.97");
  // The numbers of a note tell its different values apart: a level of 1e9
  // with a list of moving averages, and two outputs that would read alike;
  // a pair whose numbers do not fit beside each other then leaves the
  // second out rather than cut its number.
  const std::vector<OutputEntry> level{output("last", "1000000009"),
                                       output("sma", "[1000000002.3333334, 1000000003, 1000000004.6666666]")};
  EXPECT_EQ(plan_headline(level, "last", answer_series(level, "last")), "last = 1000000009;  sma = [1000000002, ...]");
  // The forecast reads as its marker does, to the axis's 10 digits; the
  // level with the 11 that tell it from the forecast. At the axis's 12 the
  // pair no longer fits.
  const std::vector<OutputEntry> alike{output("forecast", "1000000035.4594604"), output("level", "1000000034.7297305")};
  EXPECT_EQ(plan_headline(alike, "forecast", answer_series(alike, "forecast"), PreciseOutputs{{"forecast"}, 10, {}}),
            "forecast = 1000000035;  level = 1000000034.7");
  EXPECT_EQ(plan_headline(alike, "forecast", answer_series(alike, "forecast"), PreciseOutputs{{"forecast"}, 12, {}}),
            "forecast = 1000000035.46");
  // A single number reads between the inputs and answers beside it: the
  // mean of a step from m = 98.6 towards z = 98.600001 is neither 98.6 nor
  // 98.60001; the variance keeps its 4 digits. A whole number reads whole,
  // and a list sharing a value with a single number reads it alike.
  const std::vector<OutputEntry> step{output("mean", "98.60000066666667"), output("variance", "1.4285714285714286")};
  EXPECT_EQ(plan_headline(step, "mean", {}, PreciseOutputs{{}, 4, {98.6, 98.600001, 4, 1, 2}}),
            "mean = 98.6000007;  variance = 1.429");
  const std::vector<OutputEntry> whole{output("s", "-43576"), output("z", "-2.5")};
  EXPECT_EQ(plan_headline(whole, "s", {}), "s = -43576;  z = -2.5");
  const std::vector<OutputEntry> shared{output("first", "1.00002"), output("indices", "[1.00002, 1.0011, 0.9989]")};
  EXPECT_EQ(plan_headline(shared, "first", {}, PreciseOutputs{{}, 4, {1.00002, 1.00001, 1.0011}}),
            "first = 1.00002;  indices = [1.00002, ...]");
  const std::vector<OutputEntry> long_one{output(std::string(70, 'a'), "1")};
  const std::string cut = plan_headline(long_one, "", answer_series(long_one, ""));
  EXPECT_EQ(cut, std::string(42, 'a') + "...");
  EXPECT_EQ(count_chars(cut), note_characters());
}

TEST(FigurePlanFront, InputsSentenceAndSlug) {
  EXPECT_EQ(inputs_sentence({}), "");
  std::vector<NamedInput> inputs;
  for (int i = 0; i < 10; ++i) inputs.push_back(json_input("v" + std::to_string(i), std::to_string(i)));
  EXPECT_EQ(inputs_sentence(inputs),
            " Your inputs: v0 = 0, v1 = 1, v2 = 2, v3 = 3, v4 = 4, v5 = 5, v6 = 6, v7 = 7.");
  const std::vector<NamedInput> mixed{json_input("w", "[1, 2]"), json_input("phi", "2.0"),
                                      json_input("s", "\"" + std::string(30, 's') + "\"")};
  EXPECT_EQ(inputs_sentence(mixed), " Your inputs: w = (list), phi = 2.0, s = " + std::string(25, 's') + "....");
  // A list keeps whole items: no number is cut.
  EXPECT_EQ(inputs_sentence(std::vector{json_input("x", "\"30, 21, 29, 31, 40, 30, 35, 41\"")}),
            " Your inputs: x = 30, 21, 29, 31, 40, 30, ....");
  EXPECT_EQ(slug_base("ar1_forecast"), "ar1-forecast");
}

TEST_F(FigureModel, FrontSolvesOnceOrTakesTheGivenAnswer) {
  const FigureRequest request{"drift_forecast", {json_input("x", "2"), json_input("h", "3")}, {}, {}, {}};
  const std::optional<PlanFront> front = plan_front(model_, request, std::nullopt);
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(figures_fixture::calls, 1);
  EXPECT_EQ(front->budget.runs, 1u);
  const PlanContext& context = front->context;
  EXPECT_EQ(context.primary, "forecast");
  ASSERT_EQ(context.outputs.size(), 4u);
  EXPECT_EQ(context.series, std::vector{whole("forecast")});
  EXPECT_EQ(context.text_output, "label");
  EXPECT_EQ(context.headline, "forecast = 5 kg;  variance = 0.2");
  EXPECT_EQ(front->slug_base, "drift-forecast");
  EXPECT_EQ(front->inputs_sentence, " Your inputs: x = 2, h = 3.");
  EXPECT_EQ(context.inputs.size(), 9u);
  ASSERT_EQ(front->plans.size(), 2u);
  EXPECT_EQ(front->plans[1].name, "h");

  // A given SOLVED answer saves the first solve and sets the cost.
  GivenAnswer given{solve_capability(model_, "drift_forecast", request.inputs), 150};
  figures_fixture::calls = 0;
  const std::optional<PlanFront> reused = plan_front(model_, request, given);
  ASSERT_TRUE(reused.has_value());
  EXPECT_EQ(figures_fixture::calls, 0);
  EXPECT_EQ(reused->budget.runs, 0u);
  EXPECT_EQ(reused->budget.cost, 2000u);
  EXPECT_EQ(reused->budget.steps_used, 0u);

  // One whose solve took longer than the planning time allows no re-solve.
  GivenAnswer slow{given.answer, 150, 300.0};
  figures_fixture::calls = 0;
  EXPECT_EQ(plan_front(model_, request, slow)->budget.solve_microseconds, 300000u);
  plan_figure(model_, request, slow);
  EXPECT_EQ(figures_fixture::calls, 0);

  // One that was not SOLVED is dropped and the request solved.
  given.answer.outcome = std::string(kInvalidInput);
  ASSERT_TRUE(plan_front(model_, request, given).has_value());
  EXPECT_EQ(figures_fixture::calls, 1);

  figures_fixture::answer = [](const NativeInputs&) -> NativeResult { return Solved{{}, 0.0}; };
  EXPECT_FALSE(plan_front(model_, request, std::nullopt).has_value());  // no outputs
}

}  // namespace
}  // namespace nuvo
