#include "procedures/kalman/constant_velocity_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "procedures/kalman/plain_or_carried.h"
#include "procedures/kalman/scalar_update.h"

namespace time_series {

double velocity_complement(const CvCovariance& p, double dt, double r, double q11, double q12) {
  const double settled = (p.p11 + dt * p.p12) + r;
  const double driven = q11 - dt * q12;
  if (p.p12 < 0.0 || std::fabs(driven) > 0.5 * settled) return std::numeric_limits<double>::quiet_NaN();
  return settled + driven;
}

CvState cv_corrected(const CvState& state, double z, double dt, const CvGains& gains) {
  const CarriedState measured(z, false);
  const CarriedState predicted = state.position.plus(state.velocity.times(dt));
  const CarriedState y = measured.minus(predicted);
  const CarriedState position = cancels_near_one(gains.k1, y.value(), z) ? measured.minus(y.times(gains.kept_position))
                                                                         : predicted.plus(y.times(gains.k1));
  // The complement's form only where k2 dt comes near 1 and the plain one
  // would cancel: the velocity is then mostly gone, the pull toward the
  // measurement what remains.
  if (std::isnan(gains.kept_velocity) || gains.k2 * dt <= kNearOne)
    return {position, state.velocity.plus(y.times(gains.k2))};
  const CarriedState toward = measured.minus(state.position).times(gains.k2);
  const CarriedState velocity = cancels_near_one(gains.k2 * dt, state.velocity.value(), toward.value())
                                    ? state.velocity.times(gains.kept_velocity).plus(toward)
                                    : state.velocity.plus(y.times(gains.k2));
  return {position, velocity};
}

CvDataScales cv_data_scales(std::span<const double> measurements, double dt) {
  if (measurements.empty()) return {0.0, 0.0};
  const double last = measurements.back();
  return {last, near_zero_scale(last, typical_step(measurements)) / dt};
}

bool cv_within_tolerance(const CvState& plain, const CvState& carried, CvDataScales scales, double level_in_frame) {
  if (!within_tolerance(plain.position.value(), carried.position, scales.position, level_in_frame)) return false;
  return within_tolerance(plain.velocity.value(), carried.velocity, scales.velocity, 0.0);
}

void nudge_below_range(CvGains& nudged, const CvGains& gains, const CvCovariance& predicted) {
  // A quotient of a numerator that is not 0 fell below the normal range.
  const auto below_range = [](double quotient) { return std::fabs(quotient) < std::numeric_limits<double>::min(); };
  if (below_range(gains.k1) && predicted.p11 != 0.0) nudged.k1 += kCvFloorNudge;
  if (below_range(gains.k2) && predicted.p12 != 0.0) nudged.k2 += kCvFloorNudge;
  if (below_range(gains.kept_position)) nudged.kept_position -= kCvFloorNudge;
  if (below_range(gains.kept_velocity)) nudged.kept_velocity -= kCvFloorNudge;
}

double gain_bits_missing(const CvState& plain, const CvState& nudged, CvDataScales scales, double level_in_frame,
                         double measured) {
  const double gain_error = std::max(kCvRecursionError, measured);
  const auto missing = [gain_error](double gap, double value, double scale) {
    const double error = std::fabs(gap) * (gain_error / kCvGainNudge);
    const double allowed = kPlainTolerance * std::max(std::fabs(value), std::fabs(scale));
    if (!std::isfinite(error)) return std::numeric_limits<double>::infinity();
    // Apart, the logarithms: the ratio of an error near 1 to a tolerance
    // below 1e-308 would pass the float range.
    return error > allowed ? std::log2(error) - std::log2(allowed) : 0.0;
  };
  const double position = plain.position.value();
  const double velocity = plain.velocity.value();
  return std::max(missing(nudged.position.value() - position, position + level_in_frame, scales.position),
                  missing(nudged.velocity.value() - velocity, velocity, scales.velocity));
}

}  // namespace time_series
