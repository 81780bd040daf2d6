/*
 * Prices a multiprecision run as the series' length times the cost of one step at its precision,
 * and measures a run past the budget against the most values that would fit there.
 */
#include "procedures/wide_ladder.h"

#include "procedures/memory_bound.h"

namespace time_series {

namespace {

// A step's work at `bits`, in smoothing steps at 0 bits.
double step_work(const WideLadder& ladder, long bits) {
  const double wider = 1.0 + static_cast<double>(bits) / 2048.0;
  // At weight 1 and 1,024 bits a step costs 1.5, or 3 where it divides.
  return ladder.divides ? ladder.weight * wider * (1.0 + static_cast<double>(bits) / 1024.0) : ladder.weight * wider;
}

}  // namespace

double wide_work(const WideLadder& ladder, long bits) {
  return static_cast<double>(ladder.values) * step_work(ladder, bits);
}

std::expected<void, nuvo::PyError> check_wide_work(const WideLadder& ladder, long bits) {
  if (wide_work(ladder, bits) <= kMostWideWork) return {};
  const auto most = static_cast<std::int64_t>(kMostWideWork / step_work(ladder, bits));
  return check_time_bound(ladder.series, ladder.values, most,
                          "a working precision of " + std::to_string(bits) + " bits");
}

}  // namespace time_series
