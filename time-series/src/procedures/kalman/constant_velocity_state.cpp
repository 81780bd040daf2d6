#include "procedures/kalman/constant_velocity_state.h"

#include <algorithm>
#include <array>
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

CvCorrected cv_corrected(const CvState& state, double z, double dt, const CvGains& gains) {
  const CarriedState measured(z, false);
  const CarriedState predicted = state.position.plus(state.velocity.times(dt));
  const CarriedState y = measured.minus(predicted);
  const bool position_complement = cancels_near_one(gains.k1, y.value(), z);
  const CarriedState position = position_complement
                                    ? measured.minus(y.times_pair(gains.kept_position, gains.kept_position_rest))
                                    : predicted.plus(y.times_pair(gains.k1, gains.k1_rest));
  CvCorrected corrected{{position, state.velocity}, predicted.value(), y.value(), 0.0, position_complement, false};
  // The complement's form only where k2 dt comes near 1 and the plain one
  // would cancel: the velocity is then mostly gone, the pull toward the
  // measurement what remains.
  if (!std::isnan(gains.kept_velocity) && gains.k2 * dt > kNearOne) {
    const CarriedState from = measured.minus(state.position);
    const CarriedState toward = from.times_pair(gains.k2, gains.k2_rest);
    if (cancels_near_one(gains.k2 * dt, state.velocity.value(), toward.value())) {
      corrected.state.velocity =
          state.velocity.times_pair(gains.kept_velocity, gains.kept_velocity_rest).plus(toward);
      corrected.toward = from.value();
      corrected.velocity_complement = true;
      return corrected;
    }
  }
  corrected.state.velocity = state.velocity.plus(y.times_pair(gains.k2, gains.k2_rest));
  return corrected;
}

CvDataScales cv_data_scales(std::span<const double> measurements, double dt) {
  if (measurements.empty()) return {0.0, 0.0};
  const double scale = near_zero_scale(measurements.back(), typical_step(measurements));
  return {scale, scale / dt};
}

namespace {

// The tolerance of each output, as error_within_tolerance measures it.
std::array<double, 2> allowed(const CvState& state, CvDataScales scales, double level_in_frame) {
  const double position = state.position.value();
  return {allowed_error(position + level_in_frame, std::fabs(scales.position)),
          allowed_error(state.velocity.value(), std::fabs(scales.velocity))};
}

}  // namespace

bool cv_within_tolerance(const CvState& state, double position_error, double velocity_error, CvDataScales scales,
                         double level_in_frame) {
  const std::array<double, 2> limit = allowed(state, scales, level_in_frame);
  return position_error <= limit[0] && velocity_error <= limit[1];
}

double cv_bits_missing(const CvState& state, double position_error, double velocity_error, CvDataScales scales,
                       double level_in_frame) {
  const std::array<double, 2> limit = allowed(state, scales, level_in_frame);
  const auto missing = [](double error, double allowed) {
    if (!std::isfinite(error)) return std::numeric_limits<double>::infinity();
    // Apart, the logarithms: the ratio of an error near 1 to a tolerance
    // below 1e-308 would pass the float range.
    return error > allowed ? std::log2(error) - std::log2(allowed) : 0.0;
  };
  return std::max(missing(position_error, limit[0]), missing(velocity_error, limit[1]));
}

}  // namespace time_series
