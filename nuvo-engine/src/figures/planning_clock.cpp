#include "figures/planning_clock.h"

#include <atomic>

namespace nuvo {
namespace {

// Atomic: figures are planned on worker threads too.
std::atomic<PlanningClock> replaced_clock{nullptr};

}  // namespace

std::chrono::steady_clock::time_point planning_now() {
  const PlanningClock clock = replaced_clock.load(std::memory_order_acquire);
  return clock != nullptr ? clock() : std::chrono::steady_clock::now();
}

PlanningClock set_planning_clock(PlanningClock clock) {
  return replaced_clock.exchange(clock, std::memory_order_acq_rel);
}

}  // namespace nuvo
