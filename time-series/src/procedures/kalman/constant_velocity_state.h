#pragma once
// The constant-velocity filter's state [position, velocity] in doubles: its
// correction by one measurement, plain or carried (carried_state.h), and
// the tests that say how far its double digits are trusted.
#include "procedures/carried_state.h"
#include "procedures/kalman/constant_velocity_model.h"

namespace time_series {

// The state [position, velocity], plain or carried.
struct CvState {
  CarriedState position, velocity;
};

// A step's gains and their complements formed from the covariance terms:
// 1 - k1 = r / S and 1 - k2 dt = (S - dt P-[0][1]) / S.
struct CvGains {
  double k1, k2, kept_position, kept_velocity;
};

// S (1 - k2 dt) = S - dt P-[0][1] = (p11 + dt p12 + r) + (Q11 - dt Q12),
// from the covariance p before the prediction: without the gain's rounding,
// where its two parts do not cancel (NaN where they may).
double velocity_complement(const CvCovariance& p, double dt, double r, double q11, double q12);

// The state predicted over one step and corrected by the measured position
// z. Where a gain comes near 1 (k1, or k2 dt) the plain correction cancels
// against the gain's rounding; there the correction takes the gain's
// complement: z - (1 - k1) y for the position, v (1 - k2 dt) + k2 (z - p)
// for the velocity, with y = z - (p + v dt) the innovation.
CvState cv_corrected(const CvState& state, double z, double dt, const CvGains& gains);

// Whether the plain state lies within the tolerance of the carried one: the
// position as a filtered mean (local_level_filter.h), the velocity relative
// to itself or, near zero, to the last measurement's distance from the level
// over a step.
bool cv_within_tolerance(const CvState& plain, const CvState& carried, double last, double dt, double level_in_frame);

// The relative error the double covariance recursion's entries and gains
// are taken to carry: a few hundred units in their last place, its own
// roundings with room. A gain below the normal range carries up to half the
// smallest double besides.
inline constexpr double kCvRecursionError = 0x1p-45;

// The gains each larger by a nudge of 2^-40 of themselves, their
// complements smaller alike, and each quotient below the normal range whose
// numerator (the predicted covariance's entry, r, S (1 - k2 dt)) is not 0
// moved by a further 2^-1070: a shadow run with them shows how far the
// gains' own rounding can move the state.
CvGains nudged_gains(const CvGains& gains, double dt, const CvCovariance& predicted);

// How many bits the gains' rounding may leave the plain state short of the
// tolerance (at most 0 where it cannot; infinite where the shadow passed the
// float range): the shadow run's distance from the plain one, scaled from
// the nudge to the gains' error, against the tolerance of each output as
// cv_within_tolerance measures it.
double gain_bits_missing(const CvState& plain, const CvState& nudged, double last, double dt, double level_in_frame);

}  // namespace time_series
