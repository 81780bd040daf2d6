#pragma once
// The constant-velocity filter's covariance recursion carried to about twice
// the double's digits, the measure of the plain recursion's own. The plain
// recursion takes P[1][1] - k2 P[0][1], which cancels wherever the
// covariance nearly fixes the velocity by the position, and its errors there
// build up over the steps (to some 1e-11 of a steady state's P[1][1]). This
// one runs as the multiprecision run does (constant_velocity_wide.cpp), on
// P[0][0], P[0][1] and the conditional velocity variance g, where every sum
// is of positive terms:
//   a = p11 (1 + dt t)^2 + dt^2 g + Q11,   b = p12 (1 + dt t) + dt g + Q12,
//   g' = det / a,   p11' = a r / S,   p12' = b r / S,
// with t = p12 / p11, and the noise terms formed from q and dt themselves,
// not from their rounded doubles.
#include <array>
#include <cstddef>

#include "procedures/kalman/carried_gain.h"
#include "procedures/kalman/constant_velocity_model.h"

namespace time_series {

// The noise terms q dt^4 / 4, q dt^3 / 2 and q dt^2 to about twice the
// double's digits, each as noise.entries[i] is (scaled by
// 2^-noise.exponents[i]), then scaled as `framed`, the doubles the plain
// recursion takes, came from noise.entries: by the same power of two.
std::array<VariancePair, 3> carried_cv_noise(double q, double dt, const CvNoise& noise,
                                             const std::array<double, 3>& framed);

// The covariance after `steps` updates from a start of variance `variance`:
// `plain`, as the plain recursion left it, where it lies within the plain
// tolerance of the carried one (the variances relative to themselves, the
// covariance relative to the larger of itself and the geometric mean of the
// variances) or the carried one lost its digits; elsewhere the carried one.
CvCovariance cv_covariance_checked(const CvCovariance& plain, std::size_t steps, double variance, double dt, double r,
                                   const std::array<VariancePair, 3>& noise);

}  // namespace time_series
