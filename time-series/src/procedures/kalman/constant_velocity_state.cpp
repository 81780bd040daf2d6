/*
 * Forms S - dt P-[0][1] from the covariance before prediction, with the dt^2 p22 terms already
 * cancelled algebraically.
 */
#include "procedures/kalman/constant_velocity_state.h"

#include <cmath>
#include <limits>

namespace time_series {

double velocity_complement(const CvCovariance& p, double dt, double r, double q11, double q12) {
  const double settled = (p.p11 + dt * p.p12) + r;
  const double driven = q11 - dt * q12;
  // NaN makes cv_corrected keep the plain velocity form.
  if (p.p12 < 0.0 || std::fabs(driven) > 0.5 * settled) return std::numeric_limits<double>::quiet_NaN();
  return settled + driven;
}

}  // namespace time_series
