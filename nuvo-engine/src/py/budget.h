#pragma once
// The per-thread work budget: every +, -, *, / and every < or <= of the runtime
// counts one step, and once a caller-set limit is passed each further step fails.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <limits>

#include "py/value.h"

namespace nuvo {

struct WorkBudget {
  static constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t counter = 0;
  std::uint64_t limit = kNoLimit;
  bool exceeded = false;
};

inline thread_local WorkBudget work_budget;

PyError work_limit_error();

// One step on the arithmetic fast path: an increment and a comparison.
inline std::expected<void, PyError> budget_step() {
  WorkBudget& b = work_budget;
  if (++b.counter <= b.limit) [[likely]]
    return {};
  b.exceeded = true;
  return std::unexpected(work_limit_error());
}

// `steps` steps at once, for a tight loop that counts its work in bulk: the
// same counter and failure as that many single steps, the counter stopping at
// the step that failed.
inline std::expected<void, PyError> budget_steps(std::uint64_t steps) {
  WorkBudget& b = work_budget;
  if (steps <= b.limit && b.counter <= b.limit - steps) [[likely]] {
    b.counter += steps;
    return {};
  }
  if (steps == 0) return {};
  b.counter = std::max(b.counter, b.limit) + 1;
  b.exceeded = true;
  return std::unexpected(work_limit_error());
}

inline std::uint64_t budget_counter() { return work_budget.counter; }
inline void set_budget_limit(std::uint64_t limit) { work_budget.limit = limit; }
inline void clear_budget_limit() { work_budget.limit = WorkBudget::kNoLimit; }
inline void clear_budget_flag() { work_budget.exceeded = false; }
inline bool take_budget_flag() {
  bool was = work_budget.exceeded;
  work_budget.exceeded = false;
  return was;
}

}  // namespace nuvo
