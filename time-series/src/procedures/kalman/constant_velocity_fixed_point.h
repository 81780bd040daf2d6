#pragma once
// The steady state of the constant-velocity filter in closed form. With the
// tracking index lambda = dt^2 sqrt(q / r) and s = sqrt(lambda^2 + 8 lambda),
// the Riccati recursion's fixed point gives the gains
//   k_position = (lambda + s)(lambda + s + 8) / (lambda + 4 + s)^2,
//   k_velocity = 4 lambda / ((lambda + 4 + s) dt),
// and the predicted position variance r (lambda + s)(lambda + s + 8) / 16.
// Every term is a sum or product of positive numbers, so nothing cancels:
// each output is within a few units in its last place.

namespace time_series {

struct CvFixedPoint {
  double k_position, k_velocity, prior_p11;  // prior_p11 is infinite past the float range
};

// For dt, q and r positive and finite, whatever their magnitudes: lambda is
// formed from the exponents and mantissas apart, and far beyond 2^+-500 the
// outputs take their limits (the terms dropped are below 2^-240 of them).
CvFixedPoint cv_fixed_point(double dt, double q, double r);

}  // namespace time_series
