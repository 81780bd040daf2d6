#pragma once
// The constant-velocity state decided: the plain correction by the carried
// covariance's gains (their doubles), each operation's exact error beside
// it, and the exact position and velocity less the doubles carried as
// rests, off the doubles' chain of roundings. The rests' own roundings and
// the gains' distance from the exact ones are each step's local errors,
// which the state's bound carries through the exact map
// (constant_velocity_bound.h). Where that bound decides the position and
// the velocity (nearest_decisions.h), they are the exact recursion's nearest
// doubles, as the carried run's are where its bound decides them.
#include <cmath>
#include <optional>

#include "num/error_free.h"
#include "procedures/carried_state.h"
#include "procedures/kalman/constant_velocity_bound.h"
#include "procedures/kalman/constant_velocity_carried.h"
#include "procedures/kalman/constant_velocity_state.h"
#include "procedures/nearest_decisions.h"
#include "procedures/series_frame.h"
#include "procedures/trust_limits.h"

namespace time_series {

// The decided state's outputs: in the frame, and back on the series' level
// (the position) or in its unit (the velocity).
struct DecidedCvOutputs {
  double position, velocity;
  double position_back, velocity_back;
};

class DecidedCvState {
 public:
  // The start: a position held exactly as a double and its rest (its shift
  // into the frame), and a velocity.
  DecidedCvState(double position, double position_rest, double velocity)
      : position_(position), velocity_(velocity), position_rest_(position_rest) {}

  // One prediction and correction by the measured position z, with the
  // gains (their doubles and rests) and the bounds on their distance from
  // the exact ones; `map` the step's exact map. Products of any size keep
  // their errors only in a fused multiply-add: the caller runs this where
  // products are formed by one.
  [[gnu::always_inline]] void step(const CvStepMap& map, double z, double dt, const CvGains& gains,
                                   const CvGainErrors& errors) {
    // The prediction p + v dt and the innovation z - that, each a double and
    // its exact error; the exact prediction less its double, `moved` the
    // part the position's rest and the roundings make up, within their
    // roundings.
    const nuvo::Rounded travel = FusedProduct::of_within_split(velocity_, dt);
    const nuvo::Rounded predicted = nuvo::two_sum(position_, travel.value);
    const nuvo::Rounded innovation = nuvo::two_sum(z, -predicted.value);
    const double y = innovation.value;
    const double moved = predicted.error + (travel.error + position_rest_);
    const double predicted_rest = moved + dt * velocity_rest_;
    const double moved_rounding =
        0x1p-51 * (std::fabs(predicted.error) + std::fabs(travel.error) + std::fabs(position_rest_));
    const double predicted_rounding = moved_rounding + 0x1p-51 * dt * std::fabs(velocity_rest_);
    // The exact innovation Y is y + innovation.error - predicted_rest.
    const double innovation_rest = innovation.error - predicted_rest;
    const double innovation_size = std::fabs(y) + std::fabs(innovation_rest) + predicted_rounding;
    // The position: with K1 the exact gain, predicted + K1 Y; near a gain of
    // one z - (1 - K1) Y, where the prediction and the gain's rounding would
    // cancel. Its rest is each form's own less its double, the gain's (or
    // its complement's) rest on the innovation's rest left out; the rest's
    // roundings are within 2^-53 of its terms each, the prediction's
    // weighed by the complement. A product below the normal range may round.
    double position_value = 0.0;
    double position_rest = 0.0;
    double position_local = 8.0 * kCarriedUnderflow;
    if (gains.k1 > kNearOne) {
      const nuvo::Rounded kept_step = FusedProduct::of_within_split(gains.kept_position, y);
      const nuvo::Rounded position = nuvo::two_sum(z, -kept_step.value);
      const double kept_rest = gains.kept_position_rest * y + gains.kept_position * innovation_rest;
      position_value = position.value;
      position_rest = position.error - (kept_step.error + kept_rest);
      position_local += 0x1p-50 * (std::fabs(position.error) + std::fabs(kept_step.error) +
                                   std::fabs(gains.kept_position_rest * y) +
                                   std::fabs(gains.kept_position * innovation_rest)) +
                        gains.kept_position * (predicted_rounding + 0x1p-52 * std::fabs(innovation_rest)) +
                        errors.keep * innovation_size + std::fabs(gains.kept_position_rest * innovation_rest);
    } else {
      // predicted + K1 Y is the doubles' plus K1's rest on y, K1 on the
      // innovation's error and the complement on the prediction's rest.
      const nuvo::Rounded position_step = FusedProduct::of_within_split(gains.k1, y);
      const nuvo::Rounded position = nuvo::two_sum(predicted.value, position_step.value);
      position_value = position.value;
      position_rest =
          position.error +
          (position_step.error +
           (gains.k1_rest * y + (gains.k1 * innovation.error + gains.kept_position * predicted_rest)));
      position_local += 0x1p-50 * (std::fabs(position.error) + std::fabs(position_step.error) +
                                   std::fabs(gains.k1_rest * y) + std::fabs(gains.k1 * innovation.error) +
                                   std::fabs(gains.kept_position * predicted_rest)) +
                        gains.kept_position * predicted_rounding + errors.k1 * std::fabs(y) +
                        (std::fabs(gains.k1_rest) + errors.k1) * std::fabs(innovation.error) +
                        (std::fabs(gains.kept_position_rest) + errors.keep) * std::fabs(predicted_rest);
    }
    // The velocity v + K2 Y: the doubles' plus K2's rest on y, K2 on the
    // innovation's error less `moved`, and the complement 1 - K2 dt on the
    // velocity's rest (formed in doubles within its roundings where the
    // covariance gave none).
    const nuvo::Rounded velocity_step = FusedProduct::of_within_split(gains.k2, y);
    const nuvo::Rounded velocity = nuvo::two_sum(velocity_, velocity_step.value);
    const double k2 = std::fabs(gains.k2);
    const bool kept_given = !std::isnan(gains.kept_velocity);
    const double kept_velocity = kept_given ? gains.kept_velocity : 1.0 - gains.k2 * dt;
    const double kept_velocity_error =
        kept_given ? std::fabs(gains.kept_velocity_rest) + errors.kept_velocity
                   : 0x1p-52 * (k2 * dt + std::fabs(kept_velocity)) + dt * (std::fabs(gains.k2_rest) + errors.k2);
    const double toward = innovation.error - moved;
    const double velocity_rest =
        velocity.error +
        (velocity_step.error + (gains.k2_rest * y + (gains.k2 * toward + kept_velocity * velocity_rest_)));
    const double velocity_local =
        0x1p-50 * (std::fabs(velocity.error) + std::fabs(velocity_step.error) + std::fabs(gains.k2_rest * y) +
                   std::fabs(gains.k2 * toward) + std::fabs(kept_velocity * velocity_rest_)) +
        k2 * (moved_rounding + 0x1p-52 * std::fabs(toward)) + errors.k2 * std::fabs(y) +
        (std::fabs(gains.k2_rest) + errors.k2) * std::fabs(toward) + kept_velocity_error * std::fabs(velocity_rest_) +
        8.0 * kCarriedUnderflow;
    error_.step(map, cv_bound::rounded_up(position_local, 8), cv_bound::rounded_up(velocity_local, 10));
    position_ = position_value;
    velocity_ = velocity.value;
    position_rest_ = position_rest;
    velocity_rest_ = velocity_rest;
  }

  // The outputs where the bound decides each; none elsewhere.
  std::optional<DecidedCvOutputs> outputs(SeriesFrame frame) const {
    NearestDecisions decisions;
    const double position_error = error_.position() * kBoundRoom;
    const double velocity_error = error_.velocity() * kBoundRoom;
    const double position = decisions.nearest(
        position_, position_rest_, position_error + 0x1p-52 * std::fabs(position_rest_));
    const double velocity = decisions.nearest(
        velocity_, velocity_rest_, velocity_error + 0x1p-52 * std::fabs(velocity_rest_));
    const double position_back = decided_on_level(position_, position_rest_, position_error, frame, decisions);
    if (!decisions.all_made() || !std::isfinite(position) || !std::isfinite(velocity) ||
        !std::isfinite(position_back))
      return std::nullopt;
    return DecidedCvOutputs{position, velocity, position_back, moved_back(velocity, frame, 1)};
  }

 private:
  double position_, velocity_;  // the plain recursion's
  double position_rest_;
  double velocity_rest_ = 0.0;
  CvStateErrorIn<double> error_;  // on the rests' distance from the exact ones
};

}  // namespace time_series
