#pragma once
// The constant-velocity filter's state [position, velocity] in doubles: its
// correction by one measurement, plain or carried (carried_state.h).
#include <cmath>

#include "procedures/carried_state.h"
#include "procedures/kalman/scalar_update.h"

namespace time_series {

// The state [position, velocity] of one kind of value: plain or carried
// (carried_state.h), or a double and its rest (RestState, carried_state.h).
template <class State>
struct CvStateIn {
  State position, velocity;
};
using CvState = CvStateIn<CarriedState>;

// A step's gains and their complements formed from the covariance terms:
// 1 - k1 = r / S and 1 - k2 dt = (S - dt P-[0][1]) / S; a carried run's
// with the rest of each beside it (0 for a plain run's), which a carried
// state takes too.
struct CvGains {
  double k1, k2, kept_position, kept_velocity;
  double k1_rest = 0.0, k2_rest = 0.0, kept_position_rest = 0.0, kept_velocity_rest = 0.0;
};

// The state predicted over one step and corrected by the measured position
// z, and what the correction took (for its bound, constant_velocity_bound.h).
// Where a gain comes near 1 (k1, or k2 dt) the plain correction cancels
// against the gain's rounding; there the correction takes the gain's
// complement: z - (1 - k1) y for the position, v (1 - k2 dt) + k2 (z - p)
// for the velocity, with y = z - (p + v dt) the innovation.
template <class State>
struct CvCorrected {
  CvStateIn<State> state;
  // p + v dt, y, and z - p where the velocity took its complement.
  double predicted, innovation, toward;
  bool position_complement, velocity_complement;
};
// Inline: a run takes it at every step.
template <class State>
[[gnu::always_inline]] inline CvCorrected<State> cv_corrected(const CvStateIn<State>& state, double z, double dt,
                                                              const CvGains& gains) {
  const State measured(z, false);
  const State predicted = state.position.plus(state.velocity.times(dt));
  const State y = measured.minus(predicted);
  const bool position_complement = cancels_near_one(gains.k1, y.value(), z);
  const State position = position_complement
                             ? measured.minus(y.times_pair(gains.kept_position, gains.kept_position_rest))
                             : predicted.plus(y.times_pair(gains.k1, gains.k1_rest));
  CvCorrected<State> corrected{
      {position, state.velocity}, predicted.value(), y.value(), 0.0, position_complement, false};
  // The complement's form only where k2 dt comes near 1 and the plain one
  // would cancel: the velocity is then mostly gone, the pull toward the
  // measurement what remains.
  if (!std::isnan(gains.kept_velocity) && gains.k2 * dt > kNearOne) {
    const State from = measured.minus(state.position);
    const State toward = from.times_pair(gains.k2, gains.k2_rest);
    if (cancels_near_one(gains.k2 * dt, state.velocity.value(), toward.value())) {
      corrected.state.velocity = state.velocity.times_pair(gains.kept_velocity, gains.kept_velocity_rest).plus(toward);
      corrected.toward = from.value();
      corrected.velocity_complement = true;
      return corrected;
    }
  }
  corrected.state.velocity = state.velocity.plus(y.times_pair(gains.k2, gains.k2_rest));
  return corrected;
}

}  // namespace time_series
