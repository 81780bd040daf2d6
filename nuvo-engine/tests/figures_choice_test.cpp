#include "figures/choice.h"

#include <gtest/gtest.h>

#include "engine/solve.h"
#include "figures/plan.h"
#include "heap_budget.h"
#include "figures_planner_fixture.h"

namespace nuvo {
namespace {

using figures_fixture::FigureModel;
using figures_fixture::json_input;

TEST(FigureOrder, SweepChartSamplesFollowTheRunsLeft) {
  const struct {
    std::uint64_t runs;
    std::uint64_t first;
    std::uint64_t later;
  } cases[] = {{0, 0, 0}, {5, 5, 5}, {12, 9, 9}, {100, 40, 60}, {200, 41, 120}};
  for (const auto& [runs, first, later] : cases) {
    EXPECT_EQ(first_chart_samples(runs), first) << runs;
    EXPECT_EQ(later_chart_samples(runs), later) << runs;
  }
}

TEST_F(FigureModel, PlannerDrawsTheMostSensitiveInputFirst) {
  figures_fixture::answer = figures_fixture::drift_answer;
  const std::vector<Figure> figures =
      plan_figure(model_, {"drift_forecast", {json_input("x", "2"), json_input("h", "3")}, {}, {}, {}}, {});
  ASSERT_EQ(figures.size(), 3u);
  EXPECT_EQ(figures[0].slug, "drift-forecast-live-1");
  // x also moves the variance (x / 10), more than h moves the forecast.
  EXPECT_EQ(figures[0].title, "Forecast value as the level varies");
  // Then the path the answer lists, and the regime over the two ranked
  // inputs; with three figures no second sweep chart follows.
  EXPECT_EQ(figures[1].title, "The path, as computed");
  EXPECT_EQ(figures[2].title, "The regime over x and h");
  EXPECT_TRUE(figures[1].caption.ends_with(" Your inputs: x = 2, h = 3."));
  EXPECT_TRUE(figures[1].svg.starts_with("<svg class=\"nuvop\""));

  // A budget of one solve leaves nothing to sweep: only the figure that needs
  // no re-solve remains.
  const std::vector<Figure> spent =
      plan_figure(model_, {"drift_forecast", {json_input("x", "2"), json_input("h", "3")}, {}, 1, {}}, {});
  ASSERT_EQ(spent.size(), 1u);
  EXPECT_EQ(spent[0].title, "The path, as computed");
}

// A request as large as its memory budget allows: its answer fits, a copy of
// its inputs for a re-solve does not. The figures that need no re-solve are
// drawn, the long list typed as text read where it lies.
TEST_F(FigureModel, PlannerPastTheMemoryBudgetDrawsWhatNeedsNoResolve) {
  FigureRequest request{"drift_forecast",
                        {json_input("x", "2"), json_input("h", "3"),
                         figures_fixture::text_input("w", "1," + std::string(4 << 20, ' ') + "2")},
                        {}, {}, {}};
  GivenAnswer given{solve_capability(model_, "drift_forecast", request.inputs), 150};
  std::vector<Figure> figures;
  {
    const HeapBudgetScope budget(1 << 20);
    figures = plan_figure(model_, std::move(request), std::move(given));
  }
  ASSERT_EQ(figures.size(), 2u);
  EXPECT_EQ(figures[0].title, "The vectors in the plane");
  EXPECT_EQ(figures[1].title, "The path, as computed");
  EXPECT_TRUE(figures[1].caption.ends_with(" Your inputs: x = 2, h = 3, w = 1,...."));
}

}  // namespace
}  // namespace nuvo
