#pragma once
// The self-test's times, from the monotonic clock.
#include <chrono>

namespace qorven {

using SelfTestClock = std::chrono::steady_clock;

inline double milliseconds_since(SelfTestClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SelfTestClock::now() - start).count();
}

inline double seconds_since(SelfTestClock::time_point start) {
  return std::chrono::duration<double>(SelfTestClock::now() - start).count();
}

}  // namespace qorven
