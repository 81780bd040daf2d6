/*
 * Computes the steady gains and predicted variance from shared wide intermediates, rounding to
 * double only at the end.
 */
#include "procedures/kalman/constant_velocity_fixed_point.h"

#include "procedures/wide_real.h"

namespace time_series {

CvSteadyState cv_fixed_point(double dt, double q, double r) {
  const WideReal step(dt);
  const WideReal noise(r);
  const WideReal lambda = step * step * sqrt(WideReal(q) / noise);
  const WideReal s = sqrt(lambda * (lambda + WideReal(8.0)));
  const WideReal u = lambda + s;
  const WideReal w = u + WideReal(4.0);
  const WideReal spread = u * (u + WideReal(8.0));
  // For lambda = 1, s = 3, u = 4, w = 8 and spread = 48, giving 48/64 = 0.75, 0.5/dt and 3r.
  return {(spread / (w * w)).nearest_double(), (WideReal(4.0) * lambda / (w * step)).nearest_double(),
          (noise * spread / WideReal(16.0)).nearest_double()};
}

}  // namespace time_series
