#pragma once
// The self-test's times, from the monotonic clock; a clock that went
// backwards reads as no time at all.
#include <chrono>
#include <cstdint>

namespace qorven {

using SelfTestClock = std::chrono::steady_clock;

inline std::int64_t nanoseconds_since(SelfTestClock::time_point start) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(SelfTestClock::now() - start).count();
  return nanos < 0 ? 0 : nanos;
}

// Whole seconds plus the rest in nanoseconds, in milliseconds.
inline double milliseconds_since(SelfTestClock::time_point start) {
  const std::int64_t nanos = nanoseconds_since(start);
  return static_cast<double>(nanos / 1'000'000'000) * 1000.0 + static_cast<double>(nanos % 1'000'000'000) / 1e6;
}

inline double seconds_since(SelfTestClock::time_point start) {
  const std::int64_t nanos = nanoseconds_since(start);
  return static_cast<double>(nanos / 1'000'000'000) + static_cast<double>(nanos % 1'000'000'000) / 1e9;
}

}  // namespace qorven
