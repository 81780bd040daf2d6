#include "figures/planning_clock.h"

#include <atomic>

namespace nuvo {
namespace {

// Atomic: figures are planned on worker threads too. Null: the steady clock.
std::atomic<PlanningClock> replaced_clock{nullptr};

}  // namespace

std::chrono::steady_clock::time_point planning_now() {
  const PlanningClock clock = replaced_clock.load(std::memory_order_acquire);
  return clock != nullptr ? clock() : std::chrono::steady_clock::now();
}

ScopedPlanningClock::ScopedPlanningClock(PlanningClock clock)
    : previous_(replaced_clock.exchange(clock, std::memory_order_acq_rel)) {}

ScopedPlanningClock::~ScopedPlanningClock() { replaced_clock.store(previous_, std::memory_order_release); }

}  // namespace nuvo
