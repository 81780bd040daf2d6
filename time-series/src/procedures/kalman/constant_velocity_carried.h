#pragma once
// The constant-velocity filter's covariance recursion carried to about twice
// the double's digits, the measure of the plain recursion's covariance and
// gains. The plain recursion takes P[1][1] - k2 P[0][1], which cancels
// wherever the covariance nearly fixes the velocity by the position, and its
// errors there build up over the steps (to some 1e-11 of a steady state's
// P[1][1], 1e-13 of its gains). This one takes the operations
// cv_covariance_bound.h writes out and counts, as the multiprecision run
// does: on P[0][0], P[0][1] and the conditional velocity variance g, where
// every sum is of positive terms, the noise terms formed from q and dt
// themselves, not from their rounded doubles.
//
// Its distance from the exact recursion is bounded as it goes, and so the
// plain gains' distance from the exact ones: the measured gap to the
// carried gains plus the carried gains' bound.
#include <array>
#include <cmath>
#include <cstddef>

#include "num/one_instruction.h"
#include "procedures/carried_state.h"
#include "procedures/kalman/constant_velocity_model.h"
#include "procedures/kalman/cv_covariance_bound.h"
#include "procedures/trust_limits.h"

namespace time_series {

// A covariance [[p11, p12], [p12, p12^2 / p11 + g]] by its factor L = [[s1,
// 0], [t s1, s2]] (s1 = sqrt(p11), t = p12 / p11, s2 = sqrt(g)), taken as
// the numbers given: L L^T is whatever those numbers make it, and the
// state's bound measures its errors by it (constant_velocity_bound.h).
template <class Real>
struct CvFactorIn {
  Real s1, t, s2;

  static CvFactorIn of(Real p11, Real p12, Real g) {
    return {nuvo::square_root(p11), p11 == Real(0) ? Real(0) : p12 / p11, nuvo::square_root(g)};
  }
};
using CvFactor = CvFactorIn<double>;

// What the state's bound takes of one step of the covariance: the carried
// recursion's gains (pairs, for a carried state) and their distance from
// the exact ones, the same for the doubles of k1 and k2 (for the exact map).
struct CvStepGains {
  CvGains pairs;
  CvGainBounds<double> pair_errors;
  double k1_error, k2_error;
};

// The carried recursion, step by step beside the plain one from the first
// step. Every pair operation rounds within kCarriedRounding of its result; a
// value below where a pair keeps its digits (kPairNormal) adds its absolute
// error as a floor (CvCovarianceFloors).
class CvCovarianceCheck {
  using Pair = CompensatedPair;
  using Recursion = CvCovarianceRecursion<CompensatedPair>;

 public:
  // A start of variance `variance` in position and velocity, uncorrelated
  // (exact, no error), the time step and r in the plain recursion's frame;
  // the acceleration variance q, the model's noise terms and the doubles
  // `framed` the plain recursion takes of them.
  CvCovarianceCheck(double variance, double dt, double r, double q, const CvNoise& noise,
                    const std::array<double, 3>& framed);

  // One more step, its prediction and update: its gains and their bounds.
  // Once a step has moved the carried covariance by less than kSettledMove
  // as a matrix error (the recursion has settled on its fixed point to the
  // pairs' digits), that step's gains again, `steps` steps at once past
  // those repeat() took ahead, each adding its move and roundings to the
  // bounds.
  CvStepGains step(std::size_t steps = 1);

  // One settled step taken ahead of step(), its bounds' growth alone: a
  // chain of a few operations a step, which a pass runs beside its state
  // (inline, so that it takes no call).
  void repeat() { bound_.repeat(settled_move_); }

  // Whether the carried covariance has settled: every later step takes the
  // same gains, their bounds growing from step to step by sums and products
  // of terms that are not negative, each rounded up or to nearest, so that
  // the bounds of a later step hold every earlier one's gains as well.
  bool settled() const { return settled_; }

  // The factor (CvFactor) of the carried covariance after the last step,
  // from the doubles of p11, p12 and g: the start's, var0 I, before the
  // first.
  const CvFactor& factor() const { return factor_; }

  // The covariance a run answers with: a carried run the carried one, each
  // entry its nearest double; the plain run `plain`, as the plain recursion
  // left it, where it lies within kTrustedError of the carried one (the
  // variances relative to themselves, the covariance relative to the larger
  // of itself and the geometric mean of the variances), or where the carried
  // one lost its digits, else the carried one.
  CvCovariance answered(const CvCovariance& plain, bool carried) const;

  // Bounds on the distance of a covariance's entries p11, p12 and p22 from
  // the exact recursion's: their gap to the carried covariance plus its
  // bound (infinite where it has none).
  std::array<double, 3> covariance_errors(const CvCovariance& answered) const;

 private:
  // Notes where v, a ratio or product taken from `from`, lost digits, and
  // gives the absolute error it keeps there (0 where none).
  double lost(const Pair& v, const Pair& from);

  // Whether every step kept the pairs' digits: no gain or updated variance
  // taken from a nonzero one fell to where a pair's rest leaves the normal
  // range (2^-969), nor past the float range. Where one did, the carried
  // recursion holds no more digits than the plain one.
  bool digits_kept_ = true;
  bool settled_ = false;
  Recursion recursion_;
  CvFactor factor_;
  double dt_;
  // Whether the bounds hold: the digits kept, and no factor past the split
  // limit, where a pair's product keeps no error.
  bool bounded_;
  CvCovarianceBound<double> bound_{kCarriedRounding};
  // The matrix error by which the step that settled moved the covariance.
  double settled_move_ = 0.0;
};

}  // namespace time_series
