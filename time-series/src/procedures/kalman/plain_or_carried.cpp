#include "procedures/kalman/plain_or_carried.h"

#include <algorithm>
#include <cmath>

namespace time_series {

CarriedState carried_pair(double value, double error) {
  return CarriedState(value, true).plus(CarriedState(error, true));
}

bool within_tolerance(double plain, const CarriedState& carried, double measured, double level_in_frame) {
  // A plain state past the float range holds nothing to compare (its own
  // tolerance is infinite): the carried one may yet hold the value.
  if (!std::isfinite(plain)) return false;
  const CarriedState gap = carried.minus(CarriedState(plain, false));
  return error_within_tolerance(std::fabs(gap.value()), plain, measured, level_in_frame);
}

}  // namespace time_series
