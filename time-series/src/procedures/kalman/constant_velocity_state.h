#pragma once
// The constant-velocity filter's state [position, velocity] in doubles: its
// correction by one measurement, plain or carried (carried_state.h), and
// the tests that say how far its double digits are trusted.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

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

// The data's scales an output near zero is measured on, in the series'
// frame: for the position the last measurement's distance from the level,
// for the velocity near_zero_scale of it over a step (an outlier as the last
// measurement would loosen the velocity's tolerance by its own size).
struct CvDataScales {
  double position, velocity;
};
CvDataScales cv_data_scales(std::span<const double> measurements, double dt);

// Whether the plain state lies within the tolerance of the carried one: the
// position as a filtered mean (local_level_filter.h), the velocity relative
// to itself or, near zero, to its data's scale.
bool cv_within_tolerance(const CvState& plain, const CvState& carried, CvDataScales scales, double level_in_frame);

// The relative error the double covariance recursion's gains are taken to
// carry where none of its differences cancelled: a few hundred units in
// their last place, its own roundings with room. (Where one did, the gains
// are measured against the carried recursion, CvCovarianceCheck.) A gain
// below the normal range carries up to half the smallest double besides.
inline constexpr double kCvRecursionError = 0x1p-45;

// The shadow run's nudges: 2^5 times the error a gain is taken to carry,
// relative (kCvRecursionError) and, below the normal range, absolute (half
// the smallest double).
inline constexpr double kCvGainNudge = 0x1p-40;
inline constexpr double kCvFloorNudge = 0x1p-1070;

// Each quotient of nudged_gains below the normal range whose numerator (the
// predicted covariance's entry, r, S (1 - k2 dt)) is not 0 moved by a
// further kCvFloorNudge.
void nudge_below_range(CvGains& nudged, const CvGains& gains, const CvCovariance& predicted);

// The gains each larger by a nudge of 2^-40 of themselves, their
// complements smaller alike, and below the normal range as
// nudge_below_range: a shadow run with them shows how far the gains' own
// rounding can move the state. Inline, as it runs at every step. Where k1
// and k2 lie in the normal range and r / S at least 4 times its floor,
// nothing lies below it: S (1 - k2 dt) / S is at least half of r / S.
inline CvGains nudged_gains(const CvGains& gains, double dt, const CvCovariance& predicted) {
  CvGains nudged{gains.k1 + gains.k1 * kCvGainNudge, gains.k2 + gains.k2 * kCvGainNudge,
                 gains.kept_position - gains.k1 * kCvGainNudge, gains.kept_velocity - gains.k2 * dt * kCvGainNudge};
  constexpr double kNormal = std::numeric_limits<double>::min();
  if (std::min(gains.k1, gains.kept_position) < 4.0 * kNormal || std::fabs(gains.k2) < kNormal)
    nudge_below_range(nudged, gains, predicted);
  return nudged;
}

// How many bits the gains' rounding may leave the plain state short of the
// tolerance (at most 0 where it cannot; infinite where the shadow passed the
// float range): the shadow run's distance from the plain one, scaled from
// the nudge to the gains' error (kCvRecursionError, or `measured` where the
// gains were measured further off), against the tolerance of each output as
// cv_within_tolerance measures it.
double gain_bits_missing(const CvState& plain, const CvState& nudged, CvDataScales scales, double level_in_frame,
                         double measured);

}  // namespace time_series
