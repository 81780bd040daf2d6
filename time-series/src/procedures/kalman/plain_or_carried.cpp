#include "procedures/kalman/plain_or_carried.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace time_series {

template <class Measurements>
double typical_step(Measurements measurements) {
  constexpr std::size_t kSteps = 31;
  std::array<double, kSteps> steps{};
  std::size_t count = 0;
  const std::size_t first = measurements.size() > kSteps ? measurements.size() - kSteps : 1;
  for (std::size_t t = first; t < measurements.size(); ++t)
    if (measurements[t] != measurements[t - 1]) steps[count++] = std::fabs(measurements[t] - measurements[t - 1]);
  if (count == 0) return std::numeric_limits<double>::infinity();
  const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(count / 2);
  std::nth_element(steps.begin(), middle, steps.begin() + static_cast<std::ptrdiff_t>(count));
  return *middle;
}

template double typical_step(std::span<const double>);
template double typical_step(SeriesInFrame);

bool within_tolerance(double plain, const CarriedState& carried) {
  // A plain state past the float range holds nothing to compare (its own
  // tolerance is infinite): the carried one may yet hold the value.
  if (!std::isfinite(plain)) return false;
  const CarriedState gap = carried.minus(CarriedState(plain, false));
  return trusted_on_own_value(plain, std::fabs(gap.value()));
}

}  // namespace time_series
