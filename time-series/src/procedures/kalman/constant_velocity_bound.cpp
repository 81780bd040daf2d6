/*
 * Bounds how far one filter step can stretch the state error, measured by the covariance factors
 * before and after it. The constructor does the costly part from the run's own gains, with
 * roundings included and the exact gains' distance left out. CvStepShapes keeps the last result
 * and rebuilds it when a factor or gain changes, so a settled filter reuses one shape.
 */
#include "procedures/kalman/constant_velocity_bound.h"

#include <algorithm>
#include <cmath>

#include "num/error_free.h"
#include "procedures/kalman/plain_or_carried.h"

namespace time_series {

template <class Real>
CvStepShapeIn<Real>::CvStepShapeIn(const CvFactorIn<Real>& before, const CvFactorIn<Real>& after, Real k1, Real k2,
                                   Real dt)
    : before_(before),
      after_(after),
      k1_(k1),
      k2_(k2),
      keep_(Real(1) - k1),
      velocity_reach_(cv_bound::length(after.t * after.s1, after.s2)) {
  const Real kept_velocity = Real(1) - k2 * dt;
  // The rounding is charged on the operands: with k2 = 0.5 and dt = 2 the difference is 0, yet the
  // bound is 4 kDoubleRounding.
  kept_velocity_ = std::fabs(kept_velocity) + Real(2) * Real(kDoubleRounding) * (Real(1) + std::fabs(k2 * dt));
  // Leaves before the divisions by S1 and S2; the members set so far stay usable.
  if (cv_bound::singular(before) || cv_bound::singular(after)) {
    singular_ = true;
    return;
  }
  // A = L_t^-1 M L_{t-1}, L = [[s1, 0], [t s1, s2]], L^-1 = [[1 / s1, 0],
  // [-t / s2, 1 / s2]]; each entry some eight roundings from the doubles,
  // within 10 units roundoff of the same formula in magnitudes (`size`).
  const auto& [s1, t, s2] = before;
  const auto& [S1, T, S2] = after;
  const Real travel = Real(1) + dt * t;
  const Real B11 = s1 * keep_ * travel;
  const Real B12 = keep_ * dt * s2;
  const Real B21 = s1 * (t - k2 * travel);
  const Real B22 = kept_velocity * s2;
  // Magnitudes, since B21 can cancel: t = 1, k2 = 0.5, dt = 1 give B21 = 0 but size21 = 2 s1.
  const Real size21 = s1 * (std::fabs(t) + std::fabs(k2) * (Real(1) + dt * std::fabs(t)));
  const Real size22 = (Real(1) + std::fabs(k2) * dt) * s2;
  const Real A11 = B11 / S1;
  const Real A12 = B12 / S1;
  const Real A21 = (B21 - T * B11) / S2;
  const Real A22 = (B22 - T * B12) / S2;
  const Real size = std::fabs(A11) + std::fabs(A12) + (size21 + std::fabs(T) * std::fabs(B11)) / S2 +
                    (size22 + std::fabs(T) * std::fabs(B12)) / S2;
  // The largest singular value of a 2 x 2 matrix, without cancellation:
  // (|(a11 + a22, a12 - a21)| + |(a11 - a22, a12 + a21)|) / 2.
  const Real largest = cv_bound::rounded_up(
      (cv_bound::length(A11 + A22, A12 - A21) + cv_bound::length(A11 - A22, A12 + A21)) / Real(2), 14);
  factor_base_ = largest + Real(10) * Real(kDoubleRounding) * size;
  // The length of (1, dt) L_{t-1}, by which an error in the gains is multiplied.
  reach_ = cv_bound::length(s1 * travel, dt * s2);
}

template <class Real>
bool CvStepShapeIn<Real>::of(const CvFactorIn<Real>& before, const CvFactorIn<Real>& after, Real k1, Real k2) const {
  const auto same_factor = [](const CvFactorIn<Real>& a, const CvFactorIn<Real>& b) {
    return same_bits(a.s1, b.s1) && same_bits(a.t, b.t) && same_bits(a.s2, b.s2);
  };
  return same_factor(before, before_) && same_factor(after, after_) && same_bits(k1, k1_) && same_bits(k2, k2_);
}

template class CvStepShapeIn<double>;
template CvStepShapeIn<long double>::CvStepShapeIn(const CvFactorIn<long double>&, const CvFactorIn<long double>&,
                                                   long double, long double, long double);

// The reference is to the single stored shape, which a later call may replace. dt is not compared,
// so one object serves one dt.
const CvStepShape& CvStepShapes::of(const CvFactor& before, const CvStepGains& gains, double dt) {
  if (!last_ || !last_->of(before, gains.factor, gains.pairs.k1, gains.pairs.k2))
    last_.emplace(before, gains.factor, gains.pairs.k1, gains.pairs.k2, dt);
  return *last_;
}

}  // namespace time_series
