/*
 * Solves the steady-state variance quadratic in wide arithmetic and derives both other outputs
 * from its root.
 */
#include "procedures/kalman/local_level_fixed_point.h"

#include "procedures/wide_real.h"

namespace time_series {

LocalLevelFixedPoint local_level_fixed_point(double q, double r) {
  const WideReal process(q);
  const WideReal noise(r);
  const WideReal prior = (process + sqrt(process * process + WideReal(4.0) * process * noise)) / WideReal(2.0);
  const WideReal S = prior + noise;
  // Both quotients take the unrounded prior, so they stay finite where it passes the double range.
  return {(prior / S).nearest_double(), prior.nearest_double(), (prior * noise / S).nearest_double()};
}

}  // namespace time_series
