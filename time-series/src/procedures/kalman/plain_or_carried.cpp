#include "procedures/kalman/plain_or_carried.h"

#include <algorithm>
#include <cmath>

namespace time_series {

double carried_error(const CarriedState& state) { return state.minus(CarriedState(state.value(), false)).value(); }

CarriedState carried_pair(double value, double error) {
  return CarriedState(value, true).plus(CarriedState(error, true));
}

bool within_tolerance(double plain, const CarriedState& carried, double measured, double level_in_frame) {
  const CarriedState gap = carried.minus(CarriedState(plain, false));
  const double scale = std::max(std::fabs(plain + level_in_frame), std::fabs(measured));
  return std::fabs(gap.value()) <= kPlainTolerance * scale;
}

}  // namespace time_series
