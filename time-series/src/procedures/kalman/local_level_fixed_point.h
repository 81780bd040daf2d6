#pragma once
// The steady state of the local-level filter in closed form, for variances of
// any magnitude: the predicted variance P- = (q + sqrt(q^2 + 4 q r)) / 2, the
// positive root of P-^2 - q P- - q r = 0, the gain P- / (P- + r) and the
// filtered variance P- r / (P- + r). Every term is a sum or product of
// positive numbers, so nothing cancels.

namespace time_series {

struct LocalLevelFixedPoint {
  double gain, prior_variance, posterior_variance;  // prior_variance is infinite past the float range
};

// For q and r positive and finite: the formulas in wide arithmetic
// (wide_real.h), each output rounded once to the nearest double.
LocalLevelFixedPoint local_level_fixed_point(double q, double r);

}  // namespace time_series
