#pragma once
// The figure planner's clock standing still for the object's life: the
// planner's time limit then takes no figure away however busy the machine,
// and a test can count the figures exactly.
#include <chrono>

#include "figures/planning_clock.h"

namespace qorven {

inline std::chrono::steady_clock::time_point stopped_planning_time() { return {}; }

class StoppedPlanningClock {
 private:
  nuvo::ScopedPlanningClock clock_{&stopped_planning_time};
};

}  // namespace qorven
