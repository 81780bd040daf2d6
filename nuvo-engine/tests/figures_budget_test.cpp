/*
 * Checks the budget that bounds the repeated solves behind a figure, in runs, in work steps and in
 * planning time. start_eval_budget fixes the run cap. The first eval_with_budget measures what one
 * solve costs, and later calls run under a step limit placed on the shared work_budget and lifted
 * again afterwards. The FigureModel tests steer the solves through the fixture's shared answer,
 * steps_per_solve and planning_time, so these must be set before the call they are meant to
 * affect.
 */
#include "figures/budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include "figures/resolve.h"
#include "figures_planner_fixture.h"
#include "panic.h"

namespace nuvo {
namespace {

using figures_fixture::FigureModel;
using figures_fixture::json_input;

// Fills in the cost by hand, as if a first solve had been measured, so that allowance and cap can
// be checked without solving. The model is only there to fill the parameter; being static, it
// outlives the returned budget.
EvalBudget known_cost(std::uint64_t cost, std::optional<double> ms, std::uint64_t max_runs = 400) {
  static const Model unused;
  EvalBudget budget = start_eval_budget(unused, "k", std::nullopt, max_runs, ms);
  budget.cost_known = true;
  budget.cost = cost;
  return budget;
}

// The rows without a time come out at cost x max_runs x 1.5: 2000 x 400 x 1.5 = 1200000 and 30000
// x 7 x 1.5 = 315000. A product too large for 64 bits is held at 2^63 - 1 instead of wrapping
// round to a small allowance.
TEST(FigureBudget, StepAllowanceAndRunCap) {
  const struct {
    std::uint64_t cost;
    std::optional<double> ms;
    std::uint64_t max_runs;
    std::uint64_t allowance;
    std::uint64_t cap;
  } cases[] = {
      {2000, std::nullopt, 400, 1200000, 400},
      {10000, 4.5, 7, 1000000, 7},       // cost below 20000: the request's cap holds
      {30000, 0.5, 7, 12000000, 400},    // a slow solve with a known time gets 400
      {30000, std::nullopt, 7, 315000, 7},
      {std::uint64_t{1} << 62, std::nullopt, 400, 9223372036854775807u, 400},  // overflow
  };
  for (const auto& c : cases) {
    const EvalBudget budget = known_cost(c.cost, c.ms, c.max_runs);
    EXPECT_EQ(step_allowance(budget), c.allowance) << c.cost;
    EXPECT_EQ(run_cap(budget), c.cap) << c.cost;
  }
}

// The asked number is held between 1 and 400: 0 is raised to 1, 401 is cut to 400, and a request
// that names none gets 400.
TEST(FigureBudget, RunCapFromTheRequest) {
  static const Model unused;
  const struct {
    std::optional<std::uint64_t> asked;
    std::uint64_t max_runs;
  } cases[] = {{std::nullopt, 400}, {0, 1}, {7, 7}, {401, 400}};
  for (const auto& [asked, max_runs] : cases)
    EXPECT_EQ(start_eval_budget(unused, "k", std::nullopt, asked, std::nullopt).max_runs, max_runs);
}

TEST_F(FigureModel, FirstSolveIsMeasuredAndLaterOnesLimited) {
  figures_fixture::steps_per_solve = 150;
  EvalBudget budget = start_eval_budget(model_, "drift_forecast", std::nullopt, std::nullopt, std::nullopt);
  const std::vector<NamedInput> inputs{json_input("x", "2")};
  ASSERT_TRUE(eval_with_budget(budget, inputs).has_value());
  EXPECT_TRUE(budget.cost_known);
  EXPECT_EQ(budget.cost, 2000u);  // raised to the floor
  EXPECT_EQ(budget.steps_used, 2000u);
  // The measuring solve runs without a step limit, so it counts as a run but not as a budgeted
  // one.
  EXPECT_EQ(budget.budgeted_runs, 0u);

  ASSERT_TRUE(eval_with_budget(budget, inputs).has_value());
  EXPECT_EQ(budget.runs, 2u);
  EXPECT_EQ(budget.budgeted_runs, 1u);
  EXPECT_GE(budget.steps_budgeted, 150u);
  // The total is the floored cost of the first solve plus what the limited solves really used,
  // here 2000 + steps_budgeted.
  EXPECT_EQ(budget.steps_used, 2000u + budget.steps_budgeted);

  // A solve that needs more than its limit stops at it: counted, not answered.
  figures_fixture::steps_per_solve = 10000000;
  EXPECT_FALSE(eval_with_budget(budget, inputs).has_value());
  EXPECT_TRUE(budget.hit_limit);
  EXPECT_EQ(budget.runs, 3u);
  EXPECT_EQ(work_budget.limit, WorkBudget::kNoLimit);  // unlimited again between solves
  EXPECT_FALSE(work_budget.exceeded);

  // With 5 steps of the allowance left, the next solve gets exactly 5.
  budget.steps_used = step_allowance(budget) - 5;
  // The counter runs on across solves, so the difference from this reading is what the next solve
  // alone took.
  const std::uint64_t before = budget_counter();
  EXPECT_FALSE(eval_with_budget(budget, inputs).has_value());
  EXPECT_TRUE(budget.hit_limit);
  EXPECT_EQ(budget_counter() - before, 6u);  // the sixth step failed
  // The allowance is spent: no further solve.
  EXPECT_FALSE(eval_with_budget(budget, inputs).has_value());
  // hit_limit speaks for the latest call: one turned away before it starts clears the flag and
  // adds no run, so runs stays at 4.
  EXPECT_FALSE(budget.hit_limit);
  EXPECT_EQ(budget.runs, 4u);
}

TEST_F(FigureModel, ADefectInALimitedSolveLiftsTheLimit) {
  EvalBudget budget = start_eval_budget(model_, "drift_forecast", std::nullopt, std::nullopt, std::nullopt);
  const std::vector<NamedInput> inputs{json_input("x", "2")};
  ASSERT_TRUE(eval_with_budget(budget, inputs).has_value());
  figures_fixture::answer = [](const NativeInputs&) -> NativeResult { panic("broken procedure"); };
  // The panic passes through eval_with_budget to the caller. The limit sits in work_budget,
  // outside the budget object, so it has to be lifted on this way out too, or it would still bind
  // whatever work comes next.
  EXPECT_THROW(eval_with_budget(budget, inputs), Panic);
  EXPECT_EQ(work_budget.limit, WorkBudget::kNoLimit);
}

TEST_F(FigureModel, RunsTimeAndOutcomesCloseTheBudget) {
  const std::vector<NamedInput> inputs{json_input("x", "2")};
  EvalBudget one = start_eval_budget(model_, "drift_forecast", std::nullopt, 1, std::nullopt);
  EXPECT_TRUE(eval_with_budget(one, inputs).has_value());
  EXPECT_FALSE(eval_with_budget(one, inputs).has_value());
  // The second call is turned away before the procedure is entered, so the fixture counts one
  // call.
  EXPECT_EQ(figures_fixture::calls, 1);

  EvalBudget late = start_eval_budget(model_, "drift_forecast", std::nullopt, std::nullopt, std::nullopt);
  // Moving the fixture's clock stands in for waiting: 250 ms with no solve at all already closes
  // the budget.
  figures_fixture::planning_time += std::chrono::milliseconds(250);
  EXPECT_FALSE(budget_open(late));
  EXPECT_FALSE(eval_with_budget(late, inputs).has_value());
  EXPECT_EQ(late.runs, 0u);

  // The first solve is timed, and a re-solve that its time says cannot end
  // before the planning time is up is not started: 100 ms leave time for
  // one more, 200 ms for none.
  using figures_fixture::planning_time;
  // After a solve of 100 ms a second would end at 200 ms and a third at 300 ms, which is why the
  // allowance is 1. After one of 200 ms the next would end at 400 ms, so none is started. The
  // answer moves the clock itself, so no real time is involved.
  for (const auto& [solve_ms, open] : {std::pair{100, true}, std::pair{200, false}}) {
    figures_fixture::answer = [solve_ms](const NativeInputs& in) -> NativeResult {
      planning_time += std::chrono::milliseconds(solve_ms);
      return figures_fixture::drift_answer(in);
    };
    EvalBudget slow = start_eval_budget(model_, "drift_forecast", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(eval_with_budget(slow, inputs).has_value());
    EXPECT_EQ(slow.solve_microseconds, std::uint64_t(solve_ms) * 1000);
    EXPECT_EQ(budget_open(slow), open) << solve_ms;
    EXPECT_EQ(run_allowance(slow), open ? 1u : 0u) << solve_ms;
    EXPECT_EQ(eval_with_budget(slow, inputs).has_value(), open) << solve_ms;
    EXPECT_EQ(slow.runs, 2u - !open) << solve_ms;
  }

  // A refused solve is a run all the same.
  figures_fixture::answer = [](const NativeInputs&) -> NativeResult { return Rejected{"x: too small"}; };
  EvalBudget refused = start_eval_budget(model_, "drift_forecast", std::nullopt, std::nullopt, std::nullopt);
  EXPECT_FALSE(eval_with_budget(refused, inputs).has_value());
  EXPECT_EQ(refused.runs, 1u);
  // A refusal still measures the cost, so the solve after it would be a limited one.
  EXPECT_TRUE(refused.cost_known);
}

TEST_F(FigureModel, AnswerOutputsCarryTheDeclaredMeanings) {
  EvalBudget budget = start_eval_budget(model_, "drift_forecast", std::nullopt, std::nullopt, std::nullopt);
  const std::vector<NamedInput> inputs{json_input("x", "2")};
  const std::optional<SolveResult> answer = eval_with_budget(budget, inputs);
  ASSERT_TRUE(answer.has_value());
  // The values come from the answer, the units and meanings from what the model declares for the
  // capability. An output declared without a meaning gets an empty one.
  const std::vector<OutputEntry> outputs = answer_outputs(model_, "drift_forecast", *answer);
  ASSERT_EQ(outputs.size(), 4u);
  EXPECT_EQ(outputs[0].name, "forecast");
  EXPECT_EQ(outputs[0].unit, "kg");
  EXPECT_EQ(outputs[0].meaning, "forecast value");
  EXPECT_EQ(outputs[0].value, Json::real(3.0));
  EXPECT_EQ(outputs[1].meaning, "");
  EXPECT_EQ(outputs[3].value, Json::string("low"));

  SolveResult empty = *answer;
  empty.values.clear();
  // An answer without values gives no entries, rather than declared names with nothing in them.
  EXPECT_TRUE(answer_outputs(model_, "drift_forecast", empty).empty());
}

}  // namespace
}  // namespace nuvo
