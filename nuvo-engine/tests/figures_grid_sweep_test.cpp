/*
 * Checks the map that colours a grid of two inputs by a text output, and the helper that thins a
 * list of values evenly. The fixture's solver turns x and load into a label; start plans the
 * entered inputs with an exact number of runs left, and grid draws the figure and notes the runs
 * it spent. A test that wants other labels must call answer_by before start, because the solve in
 * start already uses the solver and gives the label quoted for the user's own inputs.
 */
#include "figures/grid_sweep.h"

#include <gtest/gtest.h>

#include <regex>

#include "figures/resolve.h"
#include "figures/svg.h"
#include "figures/sweep_samples.h"
#include "figures_planner_fixture.h"

namespace nuvo {
namespace {

using figures_fixture::json_input;
using figures_fixture::number_of;

// The regime is "high" where x + load exceeds 5; the user's x = 2 and
// load = 3 kg give "low".
class FigureGridSweep : public figures_fixture::FigureModel {
 protected:
  // Sets the default rule after the base set-up. The user's 2 + 3 = 5 does not exceed 5, so the
  // entered inputs lie just on the low side of the border.
  void SetUp() override {
    FigureModel::SetUp();
    answer_by([](double x, double load) -> std::optional<std::string> { return x + load > 5 ? "high" : "low"; });
  }

  // The label each solve answers; no label refuses the inputs.
  void answer_by(std::function<std::optional<std::string>(double, double)> label) {
    // The label function is captured by value, since the solver is called long after this method
    // returns.
    figures_fixture::answer = [label](const NativeInputs& inputs) -> NativeResult {
      const std::optional<std::string> text = label(number_of(inputs, "x", 0), number_of(inputs, "load", 0));
      if (!text) return Rejected{"x: out of range"};
      // The forecast is the same in each answer, so only the label can tell the cells apart.
      return Solved{{{"forecast", Json::real(1)}, {"label", Json::string(*text)}}, 0.0};
    };
  }

  // The front of x = 2 and load = 3 with the given runs left after it, and
  // x following the regime as the probing would leave it.
  void start(std::uint64_t runs) {
    // One run more than asked, because planning spends it on the entered inputs; the allowance is
    // checked below so that the grid sizes rest on the exact number.
    std::optional<PlanFront> front =
        plan_front(model_, {"drift_forecast", {json_input("x", "2"), json_input("load", "3")}, {}, runs + 1, {}}, {});
    ASSERT_TRUE(front.has_value());
    front_ = std::move(*front);
    ASSERT_EQ(run_allowance(front_.budget), runs);
    ASSERT_EQ(front_.plans.size(), 2u);
    // The grid maps the text output named by its first plan, so this has to be set before grid is
    // called.
    front_.plans[0].text_output = "label";
  }

  // Takes the difference of the budget's run counter, so solves_ holds the cost of this figure
  // without the solve made in start.
  std::optional<FigureSpec> grid() {
    const std::uint64_t before = front_.budget.runs;
    std::optional<FigureSpec> spec = grid_sweep_figure(front_.budget, front_.context, front_.plans[0], front_.plans[1]);
    solves_ = front_.budget.runs - before;
    return spec;
  }

  PlanFront front_;
  std::uint64_t solves_ = 0;
};

// 24 runs are one short of the smallest grid, 5 x 5, so nothing is drawn. With 25 all the runs are
// used; the larger cases keep a reserve: 36 cells of 60 runs, 49 of 100, 121 of 202. Side 11 is
// still the size at 399 runs.
TEST_F(FigureGridSweep, GridSizeFollowsTheRunsLeft) {
  struct Case {
    std::uint64_t runs;
    std::size_t side;  // 0: no figure
  };
  for (const Case c : {Case{24, 0}, Case{25, 5}, Case{60, 6}, Case{100, 7}, Case{202, 11}, Case{399, 11}}) {
    start(c.runs);
    const std::optional<FigureSpec> spec = grid();
    EXPECT_EQ(spec.has_value(), c.side > 0) << c.runs;
    // A grid that cannot be afforded is turned down before the first solve, not part way through.
    if (c.side == 0) {
      EXPECT_EQ(solves_, 0u) << c.runs;
      continue;
    }
    // Each side asks for side - 1 values; the user's own is added when it is not among them.
    const std::size_t across = std::min(c.side, sweep_samples(front_.plans[0], c.side - 1).size());
    const std::size_t up = std::min(c.side, sweep_samples(front_.plans[1], c.side - 1).size());
    EXPECT_GE(across, c.side - 1);
    // Each cell costs a solve, the cell of the user's own inputs included.
    EXPECT_EQ(solves_, across * up) << c.runs;
  }
}

TEST_F(FigureGridSweep, MapOfTheRegime) {
  start(25);
  const std::optional<FigureSpec> spec = grid();
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(spec->title, "The regime over x and load");
  EXPECT_EQ(spec->caption,
            "The regime for 25 combinations (5 x 5) of x and load around your inputs (the other inputs as entered);"
            " the ring marks your inputs, which give low. Blank cells admit no answer.");

  // The first cell reaches from the plot's lower left corner halfway to its
  // neighbours; the lowest row and first column answer "low", the first category.
  const std::vector<double> xs = sweep_samples(front_.plans[0], 4);
  const std::vector<double> ys = sweep_samples(front_.plans[1], 4);
  ASSERT_EQ(xs.size(), 5u);
  ASSERT_EQ(ys.size(), 5u);
  // The axes reach 6 percent of the sampled range beyond the first and last values, so the outer
  // cells extend past their samples to the edge of the plot.
  const double x_margin = 0.06 * (xs[4] - xs[0]);
  const double y_margin = 0.06 * (ys[4] - ys[0]);
  const AxisScale x{xs[0] - x_margin, xs[4] + x_margin, 96, 504, false};
  // The pixel range runs from 278 down to 44 because y grows downwards in SVG; the lowest load is
  // at the bottom.
  const AxisScale y{ys[0] - y_margin, ys[4] + y_margin, 278, 44, false};
  const double right = x.position((xs[0] + xs[1]) / 2);
  const double top = y.position((ys[0] + ys[1]) / 2);
  // Position 0 shows that this cell is the first thing drawn, so the ring and the legend come
  // after the cells and are not covered by them.
  EXPECT_EQ(spec->body.find("<rect class=\"nuvop-b\" x=\"96.0\" y=\"" + svg_fixed(top, 1) + "\" width=\"" +
                            svg_fixed(right - 96, 1) + "\" height=\"" + svg_fixed(278 - top, 1) + "\"/>"),
            0u)
      << spec->body;
  // The ring is centred on the entered x = 2 and load = 3.
  const std::string cx = svg_fixed(x.position(2), 1);
  const std::string cy = svg_fixed(y.position(3), 1);
  EXPECT_NE(spec->body.find("<circle class=\"nuvop-k\" cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"8\"/>"
                            "<circle class=\"nuvop-m\" cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"4\"/>"),
            std::string::npos);
  EXPECT_NE(spec->body.find("<rect class=\"nuvop-b\" x=\"409.5\" y=\"28\" width=\"12\" height=\"10\"/>"
                            "<text class=\"nuvop-lt\" x=\"425.5\" y=\"37\">low</text>"),
            std::string::npos);
  EXPECT_NE(spec->body.find(">The level<"), std::string::npos);
  EXPECT_NE(spec->body.find(">Load (kg)<"), std::string::npos);
}

// The entered inputs give no, since 5 is not below 5, while the lowest x and load give yes. The
// first colour going to yes shows that the order comes from the cells and not from the user's
// answer.
TEST_F(FigureGridSweep, CategoriesInTheOrderTheRowsMeetThem) {
  answer_by([](double x, double load) -> std::optional<std::string> { return x + load < 5 ? "yes" : "no"; });
  start(25);
  const std::optional<FigureSpec> spec = grid();
  ASSERT_TRUE(spec.has_value());
  EXPECT_NE(spec->body.find("<rect class=\"nuvop-b\" x=\"96.0\""), std::string::npos);
  // The swatch's x is left open so that the test does not depend on how the legend is spaced; y =
  // 28 ties the match to the legend.
  const std::regex first_swatch(
      "<rect class=\"nuvop-b\" x=\"[0-9.]+\" y=\"28\" width=\"12\" height=\"10\"/>"
      "<text class=\"nuvop-lt\" x=\"[0-9.]+\" y=\"37\">yes</text>");
  EXPECT_TRUE(std::regex_search(spec->body, first_swatch));
}

// A map needs two to four categories and at least eight answered cells. A fifth category rejects
// it even when it appears only in the last cell. The caption counts the answered cells, while 5 x
// 5 stays the size of the grid.
TEST_F(FigureGridSweep, CategoriesAndAnsweredCells) {
  // The grid's cells are solves 2 to 26 of the fixture.
  struct Case {
    const char* what;
    std::function<std::optional<std::string>(int)> label;
    bool figure;
    const char* counted;
  };
  const std::vector<Case> cases = {
      {"four categories", [](int call) { return "c" + std::to_string(call % 4); }, true, " for 25 combinations (5 x 5) "},
      {"a fifth in the last cell",
       [](int call) { return call == 26 ? "fifth" : "c" + std::to_string(call % 4); }, false, ""},
      {"one category", [](int) { return std::string("same"); }, false, ""},
      {"seven answered cells",
       [](int call) -> std::optional<std::string> {
         // Calls 2 to 8 answer, which makes seven cells, one too few.
         if (call > 8) return std::nullopt;
         return call % 2 == 0 ? "even" : "odd";
       },
       false, ""},
      {"eight answered cells",
       [](int call) -> std::optional<std::string> {
         // Calls 2 to 9 answer, which is exactly the minimum of eight.
         if (call > 9) return std::nullopt;
         return call % 2 == 0 ? "even" : "odd";
       },
       true, " for 8 combinations (5 x 5) "},
      {"twenty-three answered cells",
       [](int call) -> std::optional<std::string> {
         if (call == 5 || call == 20) return std::nullopt;
         return call % 2 == 0 ? "even" : "odd";
       },
       true, " for 23 combinations (5 x 5) "},
  };
  for (const Case& c : cases) {
    // Call 1 is the solve in start and has to succeed for there to be a front. Its label low is
    // not a category of the map; otherwise the case with four categories would have five.
    answer_by([&](double, double) -> std::optional<std::string> {
      return figures_fixture::calls == 1 ? std::optional<std::string>("low") : c.label(figures_fixture::calls);
    });
    // Reset before start, so that its solve is call 1 and the cells get calls 2 to 26.
    figures_fixture::calls = 0;
    start(25);
    const std::optional<FigureSpec> spec = grid();
    ASSERT_EQ(spec.has_value(), c.figure) << c.what;
    if (spec) {
      EXPECT_NE(spec->caption.find(c.counted), std::string::npos) << c.what << ": " << spec->caption;
    }
  }
}

// The range from -1e308 to 1e308 overflows a double, and this is noticed before any run is spent.
TEST_F(FigureGridSweep, ValuesTooFarApartToPlaceGiveNoFigureAndNoSolve) {
  start(25);
  front_.plans[0].explicit_samples = std::vector<double>{-1e308, 0, 1e308};
  EXPECT_FALSE(grid().has_value());
  EXPECT_EQ(solves_, 0u);
}

// The first and last values are kept and positions between are rounded down: ten values with n = 5
// give steps of 9 / 4 = 2.25, so positions 0, 2.25, 4.5, 6.75 and 9 become 0, 2, 4, 6 and 9. A
// list no longer than n comes back unchanged and unsorted.
TEST(FigurePickEvenly, Table) {
  struct Case {
    std::vector<double> values;
    std::size_t n;
    std::vector<double> picked;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 5, {0, 2, 4, 6, 8}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5, {0, 2, 4, 6, 9}},
      {{3, 1, 2}, 5, {3, 1, 2}},
      {{}, 5, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(pick_evenly(c.values, c.n), c.picked);
}

}  // namespace
}  // namespace nuvo
