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

template <class Measurements>
CvDataScales cv_data_scales(Measurements measurements, double dt) {
  if (measurements.size() == 0) return {0.0, 0.0};
  const double scale = near_zero_scale(measurements[measurements.size() - 1], typical_step(measurements));
  return {scale, scale / dt};
}

template CvDataScales cv_data_scales(std::span<const double>, double);
template CvDataScales cv_data_scales(SeriesInFrame, double);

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

}  // namespace time_series
