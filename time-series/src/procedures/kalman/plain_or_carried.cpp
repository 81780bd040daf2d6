#include "procedures/kalman/plain_or_carried.h"

#include <cmath>

namespace time_series {

bool within_tolerance(double plain, const CarriedState& carried) {
  // A plain state past the float range holds nothing to compare (its own
  // tolerance is infinite): the carried one may yet hold the value.
  if (!std::isfinite(plain)) return false;
  const CarriedState gap = carried.minus(CarriedState(plain, false));
  return trusted_on_own_value(plain, std::fabs(gap.value()));
}

}  // namespace time_series
