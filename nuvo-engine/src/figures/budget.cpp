/*
 * Meters the repeated solves of one figure request by count, by work steps and by wall-clock time.
 * A budget is started once and then passed to eval_with_budget, which checks the limits, runs the
 * solve and charges it. The first solve runs without a step limit and sets the cost from which
 * later allowances are derived, so the step checks begin only after it. answer_outputs turns a
 * solved answer into one flat list of outputs.
 */
#include "figures/budget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/solve.h"
#include "figures/planning_clock.h"
#include "py/budget.h"
#include "py/lookup.h"

namespace nuvo {
namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
// A slow procedure (at least this many steps a solve) with a known time gets
// the full run cap.
constexpr std::uint64_t kSlowSolveCost = 20000;

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? kLargest : sum;
}

// Sets the thread's step limit for one solve and lifts it again however the
// solve ends, a defect's panic included: the thread goes on to other work.
class ScopedStepLimit {
 public:
  explicit ScopedStepLimit(std::uint64_t limit) {
    // The limit is a reading of the running step counter, not a number of steps, so the caller
    // adds the counter's present value first. Clearing the flag keeps an earlier stop from being
    // blamed on this solve.
    set_budget_limit(limit);
    clear_budget_flag();
  }
  ~ScopedStepLimit() { clear_budget_limit(); }
  ScopedStepLimit(const ScopedStepLimit&) = delete;
  ScopedStepLimit& operator=(const ScopedStepLimit&) = delete;
};

// A double as an unsigned count: negative and NaN give 0, too large the
// largest count.
std::uint64_t saturating_count(double x) {
  if (!(x > 0)) return 0;
  // The bound is 2^64, the first double past the range; casting it or anything larger would be
  // undefined.
  if (x >= 18446744073709551616.0) return kLargest;
  return static_cast<std::uint64_t>(x);
}

}  // namespace

EvalBudget start_eval_budget(const Model& model, std::string key, std::optional<std::string> target,
                             std::optional<std::uint64_t> budget, std::optional<double> ms) {
  EvalBudget b;
  b.started = planning_now();
  // Only the address is kept, so the model must outlive the budget.
  b.model = &model;
  b.key = std::move(key);
  b.target = std::move(target);
  // The lower bound leaves room for the measuring solve; the upper bound lets close_budget work
  // with one fixed number.
  b.max_runs = std::clamp<std::uint64_t>(budget.value_or(kMaxFigureRuns), 1, kMaxFigureRuns);
  if (ms) {
    b.time_given = true;
    b.time_ms = *ms;
  }
  return b;
}

std::uint64_t step_allowance(const EvalBudget& budget) {
  // With 10 ms the factor is 45, so a cost of 2000 allows 90000 steps. From 1.125 ms down to 0,
  // where the division gives infinity, the factor stays at 400.
  if (budget.time_given) return saturating_count(std::min(450.0 / budget.time_ms, 400.0) * static_cast<double>(budget.cost));
  // Without a time, each permitted run brings one and a half times the cost: 2000 * 400 * 3 / 2 =
  // 1200000. An overflow gives the largest signed count instead of a wrapped product.
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(budget.cost, budget.max_runs, &product) ||
      __builtin_mul_overflow(product, std::uint64_t{3}, &product))
    return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return product / 2;
}

std::uint64_t run_cap(const EvalBudget& budget) {
  const bool slow = budget.time_given && budget.cost_known && budget.cost >= kSlowSolveCost;
  return slow ? kMaxFigureRuns : budget.max_runs;
}

std::uint64_t elapsed_microseconds(const EvalBudget& budget) {
  const auto elapsed = planning_now() - budget.started;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

bool time_admits_solve(const EvalBudget& budget, std::uint64_t elapsed) {
  // The first test also guards the unsigned subtraction. With 200000 elapsed, a solve of 50000
  // still fits and one of 50001 does not.
  return elapsed < kPlanningMicroseconds && kPlanningMicroseconds - elapsed >= budget.solve_microseconds;
}

bool budget_open(const EvalBudget& budget) {
  if (budget.runs >= run_cap(budget)) return false;
  if (budget.cost_known && budget.steps_used >= step_allowance(budget)) return false;
  return time_admits_solve(budget, elapsed_microseconds(budget));
}

void close_budget(EvalBudget& budget) { budget.runs = kMaxFigureRuns; }

std::uint64_t whole_microseconds(double ms) { return saturating_count(ms * 1000.0); }

std::optional<SolveResult> eval_with_budget(EvalBudget& budget, std::span<const NamedInput> inputs) {
  budget.hit_limit = false;
  if (!budget_open(budget)) return std::nullopt;
  // Counted before the solve, so one that fails or is stopped uses up a run too.
  ++budget.runs;
  const std::uint64_t before = budget_counter();
  const std::optional<std::string_view> target =
      budget.target ? std::optional<std::string_view>(*budget.target) : std::nullopt;
  SolveResult answer;
  if (!budget.cost_known) {
    // The first solve is measured, not limited.
    answer = solve_capability(*budget.model, budget.key, inputs, target);
    budget.solve_microseconds = elapsed_microseconds(budget);  // planning began just before it
    // The floor applies to the charge as well: a first solve of 300 steps is booked as 2000.
    budget.cost = std::max(budget_counter() - before, kLeastSolveCost);
    budget.cost_known = true;
    budget.steps_used = budget.cost;
  } else {
    const std::uint64_t allowance = step_allowance(budget);
    const std::uint64_t remaining = allowance > budget.steps_used ? allowance - budget.steps_used : 0;
    // A solve may take half as much again as the first, or an eighth of the allowance if that is
    // more, but not more than remains. Cost 2000 and allowance 1200000 give max(3000, 150000) =
    // 150000.
    std::uint64_t limit = std::max(add_saturating(budget.cost, budget.cost / 2), allowance / 8);
    limit = std::max<std::uint64_t>(std::min(limit, remaining), 1);
    {
      const ScopedStepLimit scoped(add_saturating(before, limit));
      answer = solve_capability(*budget.model, budget.key, inputs, target);
    }
    // Read after the limit is lifted, so lifting it must leave the flag alone. A stopped solve's
    // answer is dropped whatever its outcome.
    budget.hit_limit = take_budget_flag();
    const std::uint64_t spent = budget_counter() - before;
    budget.steps_used = add_saturating(budget.steps_used, spent);
    budget.steps_budgeted = add_saturating(budget.steps_budgeted, spent);
    ++budget.budgeted_runs;
    if (budget.hit_limit) return std::nullopt;
  }
  if (answer.outcome != kSolved) return std::nullopt;
  return answer;
}

std::vector<OutputEntry> answer_outputs(const Model& model, std::string_view key, const SolveResult& answer) {
  std::vector<OutputEntry> outputs;
  // A procedure returns here even with no rows; a row without a declared output gets an empty
  // meaning.
  if (const Procedure* procedure = find_capability(model.procedures, key)) {
    outputs.reserve(answer.values.size());
    for (const ValueRow& row : answer.values) {
      const auto declared = std::ranges::find(procedure->outputs, row.name, &OutputSpec::symbol);
      outputs.push_back(OutputEntry{row.name, row.unit,
                                    declared != procedure->outputs.end() ? declared->meaning : std::string(),
                                    row.value});
    }
    return outputs;
  }
  if (!answer.value) return outputs;
  const std::string solved_for = answer.solved_for.value_or("");
  std::string meaning;
  if (const Relation* relation = find_capability(model.relations, key)) {
    const auto quantity = std::ranges::find(relation->symbols, solved_for, &Quantity::symbol);
    if (quantity != relation->symbols.end()) meaning = quantity->desc;
  }
  outputs.push_back(OutputEntry{solved_for, answer.unit.value_or(""), std::move(meaning),
                                Json::real(answer.value->number)});
  return outputs;
}

}  // namespace nuvo
