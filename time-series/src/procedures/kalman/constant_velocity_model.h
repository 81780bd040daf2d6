#pragma once
// The matrices of the constant-velocity model: state [position, velocity]
// moved by F = [[1, dt], [0, 1]], a random acceleration of variance q over
// each step (Q = q [[dt^4/4, dt^3/2], [dt^3/2, dt^2]]), and a measurement of
// the position alone (H = [1, 0]) with noise variance r. The state's
// correction by one measurement, plain or carried (carried_state.h).
#include <array>
#include <cmath>
#include <expected>
#include <optional>

#include "procedures/carried_state.h"
#include "procedures/kalman/scalar_update.h"
#include "py/value.h"

namespace time_series {

// Q[0][0], Q[0][1] and Q[1][1] for the time step dt and the acceleration
// variance q (floats), as the runtime's operations form them; none where
// the powers of dt, or q times them, leave the float range.
using CvEntries = std::array<nuvo::PyValue, 3>;
std::expected<std::optional<CvEntries>, nuvo::PyError> cv_noise_terms(const nuvo::PyValue& dt, const nuvo::PyValue& q);

// The model's noise terms Q[0][0], Q[0][1], Q[1][1], each entries[i] *
// 2^exponents[i]: as the runtime's float arithmetic forms them (exponents 0)
// wherever they are finite and, for a positive q, in the normal range;
// elsewhere (q dt^4 / 4 below the normal range or past the float range)
// formed from the fractions of q and dt, with the powers of two apart, so
// that each keeps its digits. dt and q are floats, q >= 0.
struct CvNoise {
  std::array<double, 3> entries;
  std::array<int, 3> exponents;
};
std::expected<CvNoise, nuvo::PyError> cv_noise(const nuvo::PyValue& dt, const nuvo::PyValue& q);

// A covariance P, its symmetric entries [0][0], [0][1] and [1][1], with its
// conditional velocity variance, the velocity's variance given the
// position: P[1][1] - P[0][1]^2 / P[0][0] = det(P) / P[0][0] (P[1][1] where
// P[0][0] is 0), carried so that the updated velocity variance keeps its
// digits once the covariance nearly fixes the velocity by the position
// (after a diffuse start, or with a large time step; cv_update).
//
// The recursion runs on doubles, each operation the runtime's float
// operation in the runtime's order, charging the runtime's work-budget steps.
struct CvCovariance {
  double p11, p12, p22, conditional;
};

// F P F^T + Q for the noise terms `noise` (Q[0][0], Q[0][1], Q[1][1]), and
// its conditional velocity variance: with a the new P[0][0], and g the old
// conditional one, ((g + Q[1][1]) P[0][0] / a + Q[0][0] P[1][1] / a) +
// 2 Q[0][1] P[0][1] / a, each term positive (det(F P F^T + Q) / a for the
// model's rank-one Q).
std::expected<CvCovariance, nuvo::PyError> cv_predict(const CvCovariance& covariance, double dt,
                                                      const std::array<double, 3>& noise);

// The update of the predicted covariance P by one position measurement:
// (I - K H) P and the gains K = (k1, k2) = P H^T / S, S = P[0][0] + r; the
// conditional velocity variance stays. The entries (1 - k1) P[0][0] and
// (1 - k1) P[0][1] are k1 r and k2 r for a gain k1 near 1 (scalar_update.h),
// and P[1][1] - k2 P[0][1] is conditional + (P[0][1] / P[0][0]) (k2 r) where
// k2 P[0][1] comes as near P[1][1]: there the plain forms would lose digits.
struct CvUpdate {
  CvCovariance covariance;
  double k1, k2;
  double S;  // the innovation variance P[0][0] + r
};
std::expected<CvUpdate, nuvo::PyError> cv_update(const CvCovariance& covariance, double r);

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
  // Where k2 dt comes near 1 the velocity is mostly gone, the pull toward
  // the measurement what remains.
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
