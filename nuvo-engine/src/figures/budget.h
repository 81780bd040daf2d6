#pragma once
// The limits of one figure request's solves: a cap on the number of solves,
// a total of work steps measured against the cost of the first solve, a step
// limit per solve, and 250 ms of wall-clock time since planning began. Every
// re-solve of every figure goes through eval_with_budget.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/answer.h"
#include "engine/input_value.h"
#include "json.h"
#include "pack/model.h"

namespace nuvo {

// The most solves one figure request may make, and the wall-clock limit of
// its planning.
inline constexpr std::uint64_t kMaxFigureRuns = 400;
inline constexpr std::uint64_t kPlanningMicroseconds = 250000;
// The least cost of one solve, so that very cheap procedures keep a useful
// allowance.
inline constexpr std::uint64_t kLeastSolveCost = 2000;

struct EvalBudget {
  bool time_given = false;
  double time_ms = 0;
  bool cost_known = false;
  std::uint64_t cost = 0;
  std::chrono::steady_clock::time_point started;
  const Model* model = nullptr;
  std::string key;
  std::optional<std::string> target;
  std::uint64_t runs = 0;
  std::uint64_t max_runs = kMaxFigureRuns;
  std::uint64_t steps_budgeted = 0;
  std::uint64_t budgeted_runs = 0;
  std::uint64_t steps_used = 0;
  bool hit_limit = false;
  // The wall-clock time of one solve once measured (the first solve's or the
  // given answer's), 0 before: no re-solve starts that it says cannot end
  // before the planning time is up.
  std::uint64_t solve_microseconds = 0;
};

// A budget started now: max_runs from the request's "budget" (400 when
// absent or larger, 1 for 0), the time of one solve from "ms".
EvalBudget start_eval_budget(const Model& model, std::string key, std::optional<std::string> target,
                             std::optional<std::uint64_t> budget, std::optional<double> ms);

// The total steps the budgeted solves may take; meaningful once the cost is
// known.
std::uint64_t step_allowance(const EvalBudget& budget);
// The run cap: 400 when a slow solve's time is known, else max_runs.
std::uint64_t run_cap(const EvalBudget& budget);
// Whole microseconds since planning began; 0 when the clock reads earlier.
std::uint64_t elapsed_microseconds(const EvalBudget& budget);
// The planning time left after elapsed microseconds holds one more solve.
bool time_admits_solve(const EvalBudget& budget, std::uint64_t elapsed);
// The budget admits another solve: runs, steps and time all below their caps.
bool budget_open(const EvalBudget& budget);
// Admits no further solve, as a budget whose runs are spent.
void close_budget(EvalBudget& budget);

// Milliseconds as whole microseconds; negative and NaN give 0.
std::uint64_t whole_microseconds(double ms);

// One solve of the request with these inputs, charged to the budget; the
// answer only when it ran and was SOLVED. After a solve that returned
// nothing, hit_limit tells a solve stopped at its step limit.
std::optional<SolveResult> eval_with_budget(EvalBudget& budget, std::span<const NamedInput> inputs);

// One output of a solved answer as the figures read it.
struct OutputEntry {
  std::string name;
  std::string unit;
  std::string meaning;  // the declared output's meaning; empty when none
  Json value;
};

// One series of an answer: a whole output, or one entry of a list output.
struct SeriesSelector {
  std::string name;
  std::optional<std::size_t> index;
  bool operator==(const SeriesSelector&) const = default;
};

// The outputs of a solved answer in the answer's order: a procedure's value
// rows, or the one solved quantity of a formula capability.
std::vector<OutputEntry> answer_outputs(const Model& model, std::string_view key, const SolveResult& answer);

}  // namespace nuvo
