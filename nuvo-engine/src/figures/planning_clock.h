#pragma once
// The clock behind the planner's time limits. The product reads the steady
// clock; a test puts a clock of its own in place, so that the solves the
// planner makes, and so the figures it draws, do not hang on how busy the
// machine is.
#include <chrono>

namespace nuvo {

using PlanningClock = std::chrono::steady_clock::time_point (*)();

// The time now by the clock in place.
std::chrono::steady_clock::time_point planning_now();

// Puts a clock in place for the whole process, for the object's life.
class ScopedPlanningClock {
 public:
  explicit ScopedPlanningClock(PlanningClock clock);
  ~ScopedPlanningClock();
  ScopedPlanningClock(const ScopedPlanningClock&) = delete;
  ScopedPlanningClock& operator=(const ScopedPlanningClock&) = delete;

 private:
  PlanningClock previous_;
};

}  // namespace nuvo
