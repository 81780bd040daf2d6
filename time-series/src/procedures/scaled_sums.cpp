/*
 * Averages doubles whose total may pass the double range: a power of two sized from the largest
 * magnitude scales them down before summing.
 */
#include "procedures/scaled_sums.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "num/exact_sum.h"

namespace time_series {

bool passed_float_range(const nuvo::PyValue& v) { return v.is(nuvo::Kind::Float) && !std::isfinite(v.as_float()); }

double largest_magnitude(std::span<const double> values) {
  double largest = 0.0;
  // A NaN compares false and is passed over.
  for (const double v : values) largest = std::max(largest, std::fabs(v));
  return largest;
}

int downscale_exponent(double largest, std::size_t count, double weight) {
  if (largest == 0.0) return 0;
  // The weighted total stays below 2^bound: largest 2^1023, count 4, weight 1 give 1023 + 0 + 2 +
  // 3 = 1028, so e = 8.
  const int bound = std::ilogb(largest) + std::ilogb(std::max(weight, 1.0)) + 2 + static_cast<int>(std::bit_width(count));
  return std::max(0, bound - 1020);
}

std::vector<double> scaled_down(std::span<const double> values, int e) {
  std::vector<double> scaled(values.begin(), values.end());
  for (double& v : scaled) v = std::ldexp(v, -e);
  return scaled;
}

double mean_beyond_range(std::span<const double> values, double divisor) {
  const int e = downscale_exponent(largest_magnitude(values), values.size());
  // Divided before scaling back, since the total itself may not fit.
  return std::ldexp(nuvo::exact_sum(scaled_down(values, e)) / divisor, e);
}

}  // namespace time_series
