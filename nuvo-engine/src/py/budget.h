#pragma once
// The per-thread work budget: every +, -, *, / and every < or <= of the runtime
// counts one step, and once a caller-set limit is passed each further step fails.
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
