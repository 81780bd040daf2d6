#pragma once
// The constant-velocity filter's covariance recursion carried to about twice
// the double's digits, the measure of the plain recursion's covariance and
// gains. The plain recursion takes P[1][1] - k2 P[0][1], which cancels
// wherever the covariance nearly fixes the velocity by the position, and its
// errors there build up over the steps (to some 1e-11 of a steady state's
// P[1][1], 1e-13 of its gains). This one runs as the multiprecision run does
// (constant_velocity_wide.cpp), on P[0][0], P[0][1] and the conditional
// velocity variance g, where every sum is of positive terms:
//   a = p11 (1 + dt t)^2 + dt^2 g + Q11,   b = p12 (1 + dt t) + dt g + Q12,
//   g' = det / a,   p11' = a r / S,   p12' = b r / S,
// with t = p12 / p11, and the noise terms formed from q and dt themselves,
// not from their rounded doubles.
#include <array>
#include <cstddef>
#include <memory>

#include "procedures/kalman/carried_gain.h"
#include "procedures/kalman/constant_velocity_model.h"

namespace time_series {

class CarriedCvCovariance;

// The plain covariance recursion measured by the carried one, step by step
// beside it. Until a step's plain forms cancel (CvUpdate::cancels) nothing
// runs; at the first that does, the carried recursion catches up (the data
// do not enter it) and from then on gives each step's gains to compare.
class CvCovarianceCheck {
 public:
  // A start of variance `variance`, the time step and r in the plain
  // recursion's frame; the acceleration variance q, the model's noise terms
  // and the doubles `framed` the plain recursion takes of them (the carried
  // terms are formed from q and dt, once a step cancels).
  CvCovarianceCheck(double variance, double dt, double r, double q, const CvNoise& noise,
                    const std::array<double, 3>& framed);
  ~CvCovarianceCheck();

  // The plain recursion's update of one more step. Inline: the filter
  // takes it at every step, and mostly nothing runs.
  void step(const CvUpdate& update) {
    ++steps_;
    if (carried_ || update.cancels) measure(update);
  }

  // The largest relative error of a plain gain k1, k2 or r / S against the
  // carried one since the first cancelling step (0 before it).
  double gain_error() const { return gain_error_; }

  // The covariance to answer: `plain`, as the plain recursion left it, where
  // nothing cancelled, where it lies within the plain tolerance of the
  // carried one (the variances relative to themselves, the covariance
  // relative to the larger of itself and the geometric mean of the
  // variances), or where the carried one lost its digits; elsewhere the
  // carried one.
  CvCovariance covariance(const CvCovariance& plain) const;

 private:
  // The carried recursion's step beside the plain one (after catching up,
  // at the first cancelling step), and the plain gains' error against it.
  void measure(const CvUpdate& update);

  double variance_, dt_, r_, q_;
  CvNoise noise_;
  std::array<double, 3> framed_;
  std::size_t steps_ = 0;
  double gain_error_ = 0.0;
  std::unique_ptr<CarriedCvCovariance> carried_;
};

}  // namespace time_series
