#include "figures/probing.h"

#include <gtest/gtest.h>

#include "figures_planner_fixture.h"

namespace nuvo {
namespace {

using figures_fixture::json_input;
using figures_fixture::number_of;

// The native side answers by a rule of the inputs and notes the value of
// one input at every solve.
class FigureProbing : public figures_fixture::FigureModel {
 protected:
  void answer_by(std::string watched, std::function<double(const NativeInputs&)> forecast,
                 std::function<std::string(const NativeInputs&)> label = nullptr) {
    figures_fixture::answer = [=, this](const NativeInputs& inputs) -> NativeResult {
      seen_.push_back(number_of(inputs, watched, -999));
      return Solved{{{"forecast", Json::real(forecast(inputs))},
                     {"variance", Json::real(1)},
                     {"label", Json::string(label ? label(inputs) : "same")}},
                    0.0};
    };
  }

  std::vector<SweepPlan> ranked(std::vector<NamedInput> inputs, std::optional<std::uint64_t> budget = {}) {
    std::optional<PlanFront> front = plan_front(model_, {"drift_forecast", std::move(inputs), {}, budget, {}}, {});
    EXPECT_TRUE(front.has_value());
    if (!front) return {};
    seen_.clear();
    return rank_sweeps(front->context, std::move(front->plans), front->budget);
  }

  std::vector<double> seen_;
};

TEST_F(FigureProbing, IntegerProbeSetsStayInTheirRange) {
  answer_by("h", [](const NativeInputs&) { return 1.0; });
  EXPECT_TRUE(ranked({json_input("h", "5")}).empty());
  // Range [1, 9]: {3, 7} first; {-1, 11} lies outside and is never solved.
  EXPECT_EQ(seen_, (std::vector<double>{3, 7, 4, 6, 3, 7, 2, 8, 1, 9}));

  EXPECT_TRUE(ranked({json_input("h", "12")}).empty());
  // Six plain sets, then the neighbours until 8 of them answered.
  EXPECT_EQ(seen_, (std::vector<double>{7, 17, 11, 13, 10, 14, 9, 15, 8, 16, 6, 18,  //
                                        11, 13, 10, 14, 9, 15, 8, 16}));
}

TEST_F(FigureProbing, TheFirstTellingSetShapesThePlan) {
  answer_by("x", [](const NativeInputs& in) { return number_of(in, "x", 0) > 3 ? 2.0 : 1.0; });
  const std::vector<SweepPlan> plans = ranked({json_input("x", "2.5")});
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(seen_, (std::vector<double>{1.5, 3.5}));
  EXPECT_FALSE(plans[0].step.has_value());
  EXPECT_FALSE(plans[0].symmetric || plans[0].log || plans[0].neighbour_search);
  EXPECT_EQ(plans[0].followed_series, (std::vector<SeriesSelector>{{"forecast", std::nullopt}}));
  EXPECT_EQ(plans[0].text_output, "label");

  // A change seen only far from the value: the log set tells it.
  answer_by("x", [](const NativeInputs& in) { return number_of(in, "x", 0) > 20 ? 2.0 : 1.0; });
  const std::vector<SweepPlan> far = ranked({json_input("x", "2.5")});
  ASSERT_EQ(far.size(), 1u);
  EXPECT_TRUE(far[0].log);
  EXPECT_EQ(seen_.size(), 16u);  // 6 plain, 2 + 2 stepped, 2 symmetric, and the whole log set
}

TEST_F(FigureProbing, TextChangesCountAndScoresRank) {
  answer_by(
      "x", [](const NativeInputs& in) { return 5 + number_of(in, "h", 1); },
      [](const NativeInputs& in) {
        const bool calm = number_of(in, "x", 2) == 2 && number_of(in, "load", 4) == 4 && number_of(in, "h", 2) == 2;
        return calm ? "calm" : "storm";
      });
  const std::vector<SweepPlan> plans =
      ranked({json_input("load", "4"), json_input("x", "2"), json_input("h", "2")});
  ASSERT_EQ(plans.size(), 3u);
  EXPECT_EQ(plans[0].name, "h");     // moves the text and a number
  EXPECT_EQ(plans[1].name, "load");  // equal scores keep the request's order
  EXPECT_EQ(plans[2].name, "x");
  EXPECT_EQ(plans[1].text_output, "label");
  EXPECT_TRUE(plans[1].followed_series.empty());  // no number moved
}

TEST_F(FigureProbing, FewRunsLeft) {
  answer_by("x", [](const NativeInputs& in) {
    return number_of(in, "x", 0) + number_of(in, "load", 0) + number_of(in, "h", 0);
  });
  // 25 runs left: two inputs probed.
  EXPECT_EQ(ranked({json_input("x", "2"), json_input("load", "3"), json_input("h", "4")}, 26).size(), 2u);

  // 5 runs left: the first input, unprobed, with two samples around its value.
  const std::vector<SweepPlan> five = ranked({json_input("x", "2"), json_input("load", "3")}, 6);
  ASSERT_EQ(five.size(), 1u);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(five[0].name, "x");
  EXPECT_EQ(five[0].explicit_samples, (std::vector<double>{0.7 * 2, 1.3 * 2}));
  EXPECT_EQ(five[0].followed_series, (std::vector<SeriesSelector>{{"forecast", std::nullopt}}));

  // 2 runs left, a large whole number: fractions of it, on a log scale.
  const std::vector<SweepPlan> two = ranked({json_input("h", "100")}, 3);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].explicit_samples, (std::vector<double>{50, 25, 75, 13, 38, 6, 88, 3}));
  EXPECT_TRUE(two[0].log);
}

}  // namespace
}  // namespace nuvo
