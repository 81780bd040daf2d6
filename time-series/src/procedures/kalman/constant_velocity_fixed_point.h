#pragma once
// The steady state of the constant-velocity filter in closed form. With the
// tracking index lambda = dt^2 sqrt(q / r) and s = sqrt(lambda^2 + 8 lambda),
// the Riccati recursion's fixed point gives the gains
//   k_position = (lambda + s)(lambda + s + 8) / (lambda + 4 + s)^2,
//   k_velocity = 4 lambda / ((lambda + 4 + s) dt),
// and the predicted position variance r (lambda + s)(lambda + s + 8) / 16.
// Every term is a sum or product of positive numbers, so nothing cancels.

namespace time_series {

struct CvSteadyState {
  double k_position, k_velocity, prior_p11;  // prior_p11 is infinite past the float range
};

// For dt, q and r positive and finite, whatever their magnitudes: the formulas
// in wide arithmetic (wide_real.h), each output rounded once to the nearest
// double.
CvSteadyState cv_fixed_point(double dt, double q, double r);

}  // namespace time_series
