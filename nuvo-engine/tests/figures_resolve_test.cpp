/*
 * Checks three steps around a chart's solves: how many more runs a budget allows, how a trial
 * number is written back into the inputs, and how a number is read out of the outputs. The budgets
 * are built around a cost the test chooses, and time passes only where a test adds to the
 * fixture's clock.
 */
#include "figures/resolve.h"

#include <gtest/gtest.h>

#include <chrono>

#include "figures_planner_fixture.h"

namespace nuvo {
namespace {

using figures_fixture::json_input;
using figures_fixture::text_input;

// The cost is overwritten after start_eval_budget, so the allowance follows from the caller's
// number and no solve is needed.
EvalBudget budget_of(std::uint64_t cost, std::optional<double> ms, std::uint64_t max_runs) {
  static const Model unused;
  EvalBudget budget = start_eval_budget(unused, "k", std::nullopt, max_runs, ms);
  budget.cost_known = true;
  budget.cost = cost;
  return budget;
}

TEST(FigureResolve, RunAllowance) {
  const figures_fixture::StoppedPlanningClock clock;
  EvalBudget timed = budget_of(5000, 3.0, 400);
  timed.steps_used = 5000;
  EXPECT_EQ(run_allowance(timed), 149u);  // (150 x 5000 - 5000) / 5000

  // Budgeted runs set the mean cost; the request's cap still holds.
  EvalBudget capped = budget_of(2000, std::nullopt, 3);
  capped.runs = 1;
  capped.budgeted_runs = 1;
  capped.steps_budgeted = 100;
  capped.steps_used = 2100;
  // The budgeted run cost 100 steps, so steps would allow far more; the cap leaves 3 - 1 = 2.
  EXPECT_EQ(run_allowance(capped), 2u);

  EvalBudget slow = budget_of(30000, 1.0, 7);  // a known slow solve gets 400 runs
  EXPECT_EQ(run_allowance(slow), 400u);

  // Once solves have run, the time left bounds the allowance by their mean
  // time: 10 runs in 200 ms leave 50 ms for two more.
  EvalBudget timed_runs = budget_of(2000, std::nullopt, 400);
  timed_runs.runs = 10;
  figures_fixture::planning_time += std::chrono::milliseconds(200);
  // The mean is 200 / 10 = 20 ms, and 50 / 20 = 2.5 counts as 2 whole runs.
  EXPECT_EQ(run_allowance(timed_runs), 2u);
  figures_fixture::planning_time += std::chrono::milliseconds(50);
  EXPECT_EQ(run_allowance(timed_runs), 0u);  // the planning time is up
}

TEST(FigureResolve, InputsWithANewValue) {
  const std::vector<NamedInput> inputs{json_input("a", "1"), text_input("w", "1 2 3"), json_input("b", "true")};
  SweepPlan entry;
  entry.element = true;
  entry.index = 1;
  entry.name = "w";
  entry.base_values = {1, 2, 3};
  SweepPlan cell = entry;
  cell.matrix = true;
  // With two columns, index 1 is row 1, column 2, and the third value begins a second row that
  // stays short.
  cell.columns = 2;
  SweepPlan whole;
  whole.name = "w";
  whole.integer = true;
  SweepPlan weight;
  weight.name = "w";
  weight.written_unit = "kg";
  SweepPlan inside;
  inside.name = "w";
  // The span from 3 up to but not including 4 holds the digit 2 of "AR(2)", the only part
  // replaced.
  inside.text_template = TextTemplate{"AR(2)", 3, 4};

  // Integer and template plans round halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  const struct {
    const SweepPlan* plan;
    double x;
    std::string_view text;
  } cases[] = {
      {&entry, 0.5, "1.0, 0.5, 3.0"}, {&cell, 0.5, "1.0 0.5; 3.0"}, {&whole, 2.5, "3"}, {&whole, -2.5, "-3"},
      {&weight, 10, "10.0 kg"},       {&inside, 3, "AR(3)"},        {&inside, 2.5, "AR(3)"},
  };
  for (const auto& [plan, x, text] : cases) {
    const std::vector<NamedInput> changed = inputs_with_number(inputs, *plan, x);
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed[1].value, InputValue::text(std::string(text))) << text;
    EXPECT_EQ(changed[0].value, inputs[0].value);
    EXPECT_EQ(changed[2].name, "b");
  }
  EXPECT_EQ(inputs_with_text(inputs, "nobody", "x")[1].value, inputs[1].value);
}

TEST(FigureResolve, SeriesValues) {
  const std::vector<OutputEntry> outputs{{"y", "", "", *parse_json("[1, \"two\", 3]")},
                                         {"big", "", "", *parse_json("1e999")},
                                         {"n", "", "", *parse_json("2.5")}};
  EXPECT_EQ(series_value(outputs, {"y", 0}), 1.0);
  EXPECT_EQ(series_value(outputs, {"y", 1}), std::nullopt);
  EXPECT_EQ(series_value(outputs, {"y", 5}), std::nullopt);
  EXPECT_EQ(series_value(outputs, {"y", std::nullopt}), std::nullopt);
  // 1e999 is past the largest double, about 1.8e308, so it gives no value.
  EXPECT_EQ(series_value(outputs, {"big", std::nullopt}), std::nullopt);
  EXPECT_EQ(series_value(outputs, {"n", std::nullopt}), 2.5);
  EXPECT_EQ(series_value(outputs, {"m", std::nullopt}), std::nullopt);
}

}  // namespace
}  // namespace nuvo
