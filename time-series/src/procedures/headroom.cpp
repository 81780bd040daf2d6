/*
 * Picks power-of-two scales that keep sums and differences in range, dividing before the result is
 * scaled back.
 */
#include "procedures/headroom.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "num/exact_sum.h"

namespace time_series {

bool passed_float_range(const nuvo::PyValue& v) { return v.is(nuvo::Kind::Float) && !std::isfinite(v.as_float()); }

SeriesFrame sum_frame(std::span<const double> values, double weight) {
  const double largest = largest_magnitude(values);
  if (largest == 0.0) return {};
  // Each product is below 2^(both ilogb + 2), the count below 2^bit_width: three values near
  // 1.5e308 give 1023 + 0 + 2 + 2 = 1027, hence exponent 7.
  const int bound =
      std::ilogb(largest) + std::ilogb(std::max(weight, 1.0)) + 2 + static_cast<int>(std::bit_width(values.size()));
  return {0.0, std::max(0, bound - 1020)};
}

double slope_with_room(double from, double to, double run) {
  return with_headroom<1>([run](double a, double b) { return (b - a) / run; }, from, to);
}

double mean_beyond_range(std::span<const double> values, double divisor) {
  return sum_with_headroom(values, 1.0,
                           [divisor](std::span<const double> scaled) { return nuvo::exact_sum(scaled) / divisor; });
}

}  // namespace time_series
