#include "figures/sweep_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "figures_planner_fixture.h"

namespace nuvo {
namespace {

using figures_fixture::json_input;
using figures_fixture::number_of;

// forecast = x + 1 (kg) where the rule admits x, else a refusal; the regime
// label turns at x = 3.
class FigureSweepChart : public figures_fixture::FigureModel {
 protected:
  void answer_where(std::function<bool(double)> admitted, std::function<double(double)> forecast = nullptr,
                    std::function<bool(double)> slow = nullptr) {
    figures_fixture::answer = [=](const NativeInputs& inputs) -> NativeResult {
      const double x = number_of(inputs, "x", 0);
      if (slow && slow(x))
        while (budget_step()) {
        }
      if (!admitted(x)) return Rejected{"x: out of range"};
      return Solved{{{"forecast", Json::real(forecast ? forecast(x) : x + 1)},
                     {"variance", Json::real(0)},
                     {"label", Json::string(x > 3 ? "high" : "low")}},
                    0.0};
    };
  }

  PlanFront front_of(std::vector<NamedInput> inputs) {
    std::optional<PlanFront> front = plan_front(model_, {"drift_forecast", std::move(inputs), {}, {}, {}}, {});
    EXPECT_TRUE(front.has_value());
    return std::move(*front);
  }

  // The plan of x as the probing leaves it: following the forecast and the label.
  static SweepPlan followed(SweepPlan plan) {
    plan.followed_series = {{"forecast", std::nullopt}};
    plan.text_output = "label";
    return plan;
  }
};

TEST_F(FigureSweepChart, CurveMarkerShadingAndTexts) {
  answer_where([](double) { return true; });
  PlanFront front = front_of({json_input("x", "2")});
  const std::optional<FigureSpec> spec = sweep_chart(front.budget, front.context, followed(front.plans[0]), 9);
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(spec->title, "Forecast value as the level varies");
  EXPECT_EQ(spec->caption,
            "Forecast value as x runs from 0.5 to 3.5, every other input as you entered it (9 solutions)."
            " Marked: your x = 2 gives forecast = 3. Shaded by the regime: low, high.");
  EXPECT_EQ(front.budget.runs, 9u);  // the user's own value is not solved again
  EXPECT_NE(spec->body.find("nuvop-c"), std::string::npos);
  EXPECT_NE(spec->body.find("forecast = 3 at x = 2"), std::string::npos);
}

TEST_F(FigureSweepChart, TextsReadTheForecastAsPreciselyAsItsAxis) {
  // The forecast moves in its 8th digit: its ticks are differences from
  // -1099.97 in steps of 0.0005, and the marker note, the line above the
  // chart and the caption name it to the ten-thousandth.
  answer_where([](double) { return true; }, [](double x) { return -1099.97 + 0.001 * (x - 2) + 0.0002412; });
  PlanFront front = front_of({json_input("x", "2")});
  const std::optional<FigureSpec> spec = sweep_chart(front.budget, front.context, followed(front.plans[0]), 9);
  ASSERT_TRUE(spec.has_value());
  EXPECT_NE(spec->body.find(">forecast = -1099.9698 at x = 2</text>"), std::string::npos) << spec->body;
  EXPECT_NE(spec->body.find(">forecast = -1099.9698 kg;  variance = 0</text>"), std::string::npos) << spec->body;
  EXPECT_NE(spec->body.find(">×1e-04 - 1099.9700</text>"), std::string::npos) << spec->body;
  EXPECT_NE(spec->body.find("text-anchor=\"end\">-5</text>"), std::string::npos) << spec->body;
  EXPECT_NE(spec->caption.find("Marked: your x = 2 gives forecast = -1099.9698."), std::string::npos) << spec->caption;
}

// The pieces of the chart's first curve: 1 when it is drawn unbroken.
std::size_t curve_pieces(const FigureSpec& spec) {
  const std::size_t start = spec.body.find("d=\"", spec.body.find("<path class=\"nuvop-c\"")) + 3;
  const std::string d = spec.body.substr(start, spec.body.find('"', start) - start);
  return static_cast<std::size_t>(std::ranges::count(d, 'M'));
}

TEST_F(FigureSweepChart, AContinuousSweepBreaksAtAPoleAndAWholeNumberSweepNever) {
  answer_where([](double) { return true; }, [](double x) { return 1 / (x - 2.9); });
  PlanFront front = front_of({json_input("x", "2")});
  const std::optional<FigureSpec> pole = sweep_chart(front.budget, front.context, followed(front.plans[0]), 9);
  ASSERT_TRUE(pole.has_value());
  EXPECT_EQ(curve_pieces(*pole), 2u) << pole->body;

  // Neighbouring whole numbers of opposite sign far apart are still neighbours.
  answer_where([](double) { return true; }, [](double x) { return std::fmod(x, 2) == 0 ? 50.0 : -50.0; });
  PlanFront whole = front_of({json_input("x", "2")});
  SweepPlan plan = followed(whole.plans[0]);
  plan.integer = true;
  const std::optional<FigureSpec> joined = sweep_chart(whole.budget, whole.context, plan, 9);
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(curve_pieces(*joined), 1u) << joined->body;
}

TEST_F(FigureSweepChart, TheUsersValueIsOneSampleHoweverManyPositionsLieNearIt) {
  answer_where([](double) { return true; });
  PlanFront front = front_of({json_input("x", "2")});
  SweepPlan plan = followed(front.plans[0]);
  plan.explicit_samples = std::vector<double>{1, 2 - 1e-12, 2 + 1e-12, 3};
  const std::optional<FigureSpec> spec = sweep_chart(front.budget, front.context, plan, 9);
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(front.budget.runs, 1u + 2u);
  EXPECT_NE(spec->caption.find("(3 solutions)"), std::string::npos) << spec->caption;
}

TEST_F(FigureSweepChart, GapsAndTooSlowValues) {
  answer_where([](double x) { return x < 2.3 || x > 2.9; }, nullptr, [](double x) { return x > 0.6 && x < 1; });
  PlanFront front = front_of({json_input("x", "2")});
  const std::optional<FigureSpec> spec = sweep_chart(front.budget, front.context, followed(front.plans[0]), 9);
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(spec->caption,
            "Forecast value as x runs from 0.5 to 3.5, every other input as you entered it (6 solutions)."
            " Values in this range where the inputs admit no answer (2 of 8) are left out."
            " 1 value that would take too long to compute here is left out."
            " Marked: your x = 2 gives forecast = 3. Shaded by the regime: low, high.");
}

TEST_F(FigureSweepChart, RefinesWhereTheAnswerExists) {
  answer_where([](double x) { return x >= 1.5 && x <= 2.5; });
  PlanFront front = front_of({json_input("x", "2")});
  const std::optional<FigureSpec> spec = sweep_chart(front.budget, front.context, followed(front.plans[0]), 9);
  ASSERT_TRUE(spec.has_value());
  // 3 of 9 answered, then 24 positions between 1.25 and 2.75 of which 16 answer.
  EXPECT_EQ(front.budget.runs, 1u + 8u + 24u);
  EXPECT_NE(spec->caption.find("(19 solutions)"), std::string::npos) << spec->caption;
  EXPECT_EQ(spec->caption.find("admit no answer"), std::string::npos);  // the window ends at answered values
}

TEST_F(FigureSweepChart, FlatAnswersAndTooFewAnswers) {
  answer_where([](double) { return true; }, [](double) { return 7.0; });
  PlanFront front = front_of({json_input("x", "2")});
  const std::optional<FigureSpec> bands = sweep_chart(front.budget, front.context, followed(front.plans[0]), 9);
  ASSERT_TRUE(bands.has_value());
  EXPECT_EQ(bands->title, "The regime as the level varies");
  EXPECT_EQ(bands->caption.find("Marked"), std::string::npos);
  EXPECT_NE(bands->body.find("nuvop-s2"), std::string::npos);  // two bands
  EXPECT_EQ(bands->body.find("nuvop-c\""), std::string::npos);  // no curve

  SweepPlan numbers_only = followed(front.plans[0]);
  numbers_only.text_output.reset();
  EXPECT_FALSE(sweep_chart(front.budget, front.context, numbers_only, 9).has_value());
  SweepPlan nothing = numbers_only;
  nothing.followed_series.clear();
  EXPECT_FALSE(sweep_chart(front.budget, front.context, nothing, 9).has_value());

  // Two answers are too few for a continuous input, enough for a whole number.
  answer_where([](double x) { return x == 2 || x == 0.5; });
  PlanFront two = front_of({json_input("x", "2")});
  EXPECT_FALSE(sweep_chart(two.budget, two.context, followed(two.plans[0]), 9).has_value());
  SweepPlan whole = followed(two.plans[0]);
  whole.integer = true;
  whole.value = 2;
  answer_where([](double x) { return x == 2 || x == 0; });
  EXPECT_TRUE(sweep_chart(two.budget, two.context, whole, 9).has_value());
}

TEST_F(FigureSweepChart, NeighbourSearchStopsAfterSixteenAnswers) {
  figures_fixture::answer = figures_fixture::drift_answer;
  PlanFront front = front_of({json_input("x", "2"), json_input("h", "5")});
  SweepPlan plan = front.plans[1];
  plan.neighbour_search = true;
  plan.followed_series = {{"forecast", std::nullopt}};
  const std::optional<FigureSpec> spec = sweep_chart(front.budget, front.context, plan, 9);
  ASSERT_TRUE(spec.has_value());
  // 4, 6, 3, 7, 2, 8, 1, 9, then 0 lies below the minimum: 10 to 16.
  EXPECT_EQ(front.budget.runs, 1u + 15u);
  EXPECT_NE(spec->caption.find("as h runs from 1 to 16, every other input as you entered it (16 solutions)."),
            std::string::npos)
      << spec->caption;
}

TEST_F(FigureSweepChart, TheUsersEntryIsToldFromTheEntriesBesideIt) {
  // The forecast is the mean of the weights w; the chart sweeps w[2] of
  // three entries on a level. The marker's note and the caption name the
  // user's entry with the digits that tell it from w[1] and w[3]; the
  // range's ends with those that tell them apart.
  figures_fixture::answer = [](const NativeInputs& inputs) -> NativeResult {
    const std::vector<double>& w = inputs.at("w").as_vector();
    double sum = 0;
    for (const double v : w) sum += v;
    return Solved{{{"forecast", Json::real(sum / static_cast<double>(w.size()))}, {"variance", Json::real(0)}}, 0.0};
  };
  const struct {
    const char* w;
    const char* entry;
    const char* marker;
  } cases[] = {
      // The forecast beside w[2] needs its tenth of a kilogram, and the note
      // grows too long to say where it was found.
      {"[1000000001, 1000000002, 1000000004]", "w[2] = 1000000002", "forecast = 1000000002.3"},
      {"[-1100, -1099.99, -1099.98]", "w[2] = -1099.99", "forecast = -1099.99 at w[2] = -1099.99"},
      {"[98.6, 98.600001, 98.600002]", "w[2] = 98.600001", "forecast = 98.600001 at w[2] = 98.600001"},
  };
  for (const auto& [w, entry, marker] : cases) {
    PlanFront front = front_of({json_input("w", w)});
    const auto plan = std::ranges::find(front.plans, std::size_t{1}, &SweepPlan::index);
    ASSERT_NE(plan, front.plans.end());
    SweepPlan followed_plan = *plan;
    followed_plan.followed_series = {{"forecast", std::nullopt}};
    const std::optional<FigureSpec> spec = sweep_chart(front.budget, front.context, followed_plan, 9);
    ASSERT_TRUE(spec.has_value()) << w;
    EXPECT_NE(spec->body.find(">" + std::string(marker) + "</text>"), std::string::npos) << spec->body;
    EXPECT_NE(spec->caption.find("Marked: your " + std::string(entry) + " gives"), std::string::npos)
        << spec->caption;
    EXPECT_NE(spec->body.find(">Forecast value (kg)</text>"), std::string::npos) << spec->body;
  }
}

TEST_F(FigureSweepChart, ARangeNarrowerThanFourDigitsIsToldApart) {
  // Steps of 1 about 1e9: the caption's range ends would both read 1e+09.
  answer_where([](double) { return true; });
  PlanFront front = front_of({json_input("x", "1000000000")});
  SweepPlan plan = followed(front.plans[0]);
  plan.step = 1;
  const std::optional<FigureSpec> spec = sweep_chart(front.budget, front.context, plan, 9);
  ASSERT_TRUE(spec.has_value());
  EXPECT_NE(spec->caption.find("as x runs from 999999996 to 1000000004,"), std::string::npos) << spec->caption;
}

}  // namespace
}  // namespace nuvo
