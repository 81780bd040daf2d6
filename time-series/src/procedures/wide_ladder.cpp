#include "procedures/wide_ladder.h"

#include "procedures/memory_bound.h"

namespace time_series {

double wide_work(const WideLadder& ladder, long bits) {
  return static_cast<double>(ladder.values) * ladder.weight * (1.0 + static_cast<double>(bits) / 2048.0);
}

std::expected<void, nuvo::PyError> check_wide_work(const WideLadder& ladder, long bits) {
  if (wide_work(ladder, bits) <= kMostWideWork) return {};
  const auto most = static_cast<std::int64_t>(kMostWideWork / (ladder.weight * (1.0 + static_cast<double>(bits) / 2048.0)));
  return check_time_bound(ladder.series, ladder.values, most, "a working precision of " + std::to_string(bits) + " bits");
}

}  // namespace time_series
