#pragma once
// A running bound on the constant-velocity filter's state error: how far
// the position and velocity a run computes (plain, or carried in pairs) lie
// from the exact recursion on the given doubles, gains included. It decides
// which run answers (constant_velocity.cpp).
//
// The error's map. With e = (position, velocity) error, a step corrects the
// predicted state by the gains: exactly, s' = (I - K H) F s + K z. A run
// takes its own gains K~ and rounds, so
//   e' = M e + (K~ - K) y~ + local,   M = (I - K H) F (the exact gains),
// y~ the run's innovation: the gains' error weighs the innovation (an
// outlier's correction moves by a gain's last place), and each operation
// adds its rounding (the terms beside each below).
//
// Why it does not grow. For the exact covariances, M P_{t-1} M^T = P_t -
// K r K^T - (I - K H) Q (I - K H)^T <= P_t (the update in Joseph's form),
// so M takes the ellipsoid e^T P_{t-1}^-1 e <= rho^2 into the same at P_t:
// the filter never expands its own errors measured by its covariance, and
// mostly shrinks them. A componentwise bound would grow by the spectral
// radius of |M|, past 1 at ordinary gains. So the bound is rho, the error's
// norm |L_t^-1 e| for a factor L_t L_t^T of the carried covariance
// (CvFactor; any factor gives a norm, and one near the exact covariance's
// keeps the step's own factor |L_t^-1 M L_{t-1}| near or below 1, which the
// step computes, with its rounding and the carried gains' distance from the
// exact ones). Beside it a componentwise box, e' <= |M| e + local, for the
// steps where the covariance is singular (a start of variance 0, and no
// uncertainty at all); each is cut to the other after every step.
#include <algorithm>
#include <array>
#include <cmath>

#include "num/error_free.h"
#include "num/one_instruction.h"
#include "procedures/carried_state.h"
#include "procedures/kalman/constant_velocity_carried.h"
#include "procedures/kalman/constant_velocity_model.h"

namespace time_series {

// The bounds' own arithmetic, inline, as a step's bound is taken at every
// measurement. `Real` is as in cv_covariance_bound.h, each of its
// operations rounding within kDoubleRounding (rounded_up).
namespace cv_bound {

// sqrt(a^2 + b^2) within five units roundoff (rounded_up's operations count
// them), without passing the float range on the way.
template <class Real>
[[gnu::always_inline]] inline Real length(Real a, Real b) {
  const Real large = std::max(std::fabs(a), std::fabs(b));
  // Squares far from both ends of the range: directly.
  if (large >= Real(0x1p-500) && large <= Real(0x1p500)) return nuvo::square_root(a * a + b * b);
  if (large == Real(0) || !std::isfinite(large)) return large;
  const Real ratio = std::min(std::fabs(a), std::fabs(b)) / large;
  return large * nuvo::square_root(Real(1) + ratio * ratio);
}

template <class Real>
[[gnu::always_inline]] inline bool singular(const CvFactorIn<Real>& f) {
  return !(f.s1 > Real(0) && f.s2 > Real(0));
}

// The rounding of a + b in pairs: within kCarriedRounding of the operands,
// with an absolute error where a result or its rest falls below the normal
// range. A sum with an operand 0 is exact: so a state that nothing moves (a
// constant series from a start on it) keeps a bound of 0.
[[gnu::always_inline]] inline double sum_rounding(double a, double b) {
  const double rounding = kCarriedRounding * (std::fabs(a) + std::fabs(b)) + kCarriedUnderflow;
  return a == 0.0 || b == 0.0 ? 0.0 : rounding;
}

// The rounding of k x: a pair keeps the product's error unless a factor
// passes the split limit (then it rounds as a double); a product with a
// factor 0 is exact.
[[gnu::always_inline]] inline double product_rounding(double k, double x) {
  const bool exact_error = std::fabs(k) <= nuvo::kSplitLimit && std::fabs(x) <= nuvo::kSplitLimit;
  const double rounding = (exact_error ? kCarriedRounding : kDoubleRounding) * std::fabs(k * x) + kCarriedUnderflow;
  return k == 0.0 || x == 0.0 ? 0.0 : rounding;
}

}  // namespace cv_bound

// A step's exact map M, in the norms of the covariance before and after it:
// the factor |L_t^-1 M L_{t-1}| bounds how far it can move rho, |M|
// componentwise (with the gains' bounds) moves the box. Made for a step of
// time dt between the factors `before` and `after` with the run's gains k1
// and k2, it is bounded once the exact gains' distance from them is known
// (take_gain_errors); past the covariance's settling one map serves every
// step, its gains' bounds taken anew.
template <class Real>
class CvStepMapIn {
 public:
  CvStepMapIn(const CvFactorIn<Real>& before, const CvFactorIn<Real>& after, Real k1, Real k2, Real dt)
      : after_(after),
        dt_(dt),
        velocity_reach_(cv_bound::length(after.t * after.s1, after.s2)),
        run_keep_(Real(1) - k1),
        run_k2_(k2) {
    const Real kept_velocity = Real(1) - k2 * dt;
    run_kept_velocity_ = std::fabs(kept_velocity) + Real(2) * Real(kDoubleRounding) * (Real(1) + std::fabs(k2 * dt));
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
    const Real B11 = s1 * run_keep_ * travel;
    const Real B12 = run_keep_ * dt * s2;
    const Real B21 = s1 * (t - k2 * travel);
    const Real B22 = kept_velocity * s2;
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
    const Real largest =
        rounded_up((cv_bound::length(A11 + A22, A12 - A21) + cv_bound::length(A11 - A22, A12 + A21)) / Real(2), 14);
    factor_base_ = largest + Real(10) * Real(kDoubleRounding) * size;
    reach_ = cv_bound::length(s1 * travel, dt * s2);
  }

  // The bounds for exact gains within `dk1` and `dk2` of the run's;
  // `repeated` where the map serves every step of a settled block.
  void take_gain_errors(Real dk1, Real dk2, bool repeated = false) {
    // |M| entrywise with the exact gains: the run's, their bounds, and the
    // roundings of 1 - k1 and of 1 - k2 dt.
    keep_ = rounded_up(run_keep_ * (Real(1) + Real(kDoubleRounding)) + dk1, 2);
    k2_ = rounded_up(std::fabs(run_k2_) + dk2, 1);
    kept_velocity_ = rounded_up(run_kept_velocity_ + dt_ * dk2, 4);
    growth_ = by_position_ = by_velocity_ = Real(0);
    if (singular_) {
      factor_ = kInfinityOf<Real>;
      return;
    }
    const auto& [S1, T, S2] = after_;
    const auto within = [](Real s) { return s >= Real(0x1p-1000) && s <= Real(0x1p1000); };
    by_reciprocals_ = within(S1) && within(S2);
    if (by_reciprocals_) {
      per_s1_ = Real(1) / S1;
      per_s2_ = Real(1) / S2;
    }
    // The exact gains' M less the run's: (dk1, dk2)^T (1, dt).
    const Real moved = cv_bound::length(dk1 / S1, (dk2 + std::fabs(T) * dk1) / S2) * reach_;
    factor_ = rounded_up(factor_base_ + rounded_up(moved, 14), 3);
    // The full step's rho is at most (factor rho + |L_t^-1 d|_1)(1 + 28u):
    // its norm's 22 roundings (with the coordinates') and the sum's 5. The
    // weights' roundings (three), local_norm's (two) and the fused
    // operation's (one) take 6u of the room given here.
    const Real by_position = rounded_up(Real(1) / S1 + std::fabs(T) / S2, 40);
    const Real by_velocity = rounded_up(Real(1) / S2, 40);
    if (repeated && std::isfinite(factor_) && std::isfinite(by_position) && std::isfinite(by_velocity)) {
      growth_ = rounded_up(factor_, 32);
      by_position_ = by_position;
      by_velocity_ = by_velocity;
    }
  }

  // Whether the map serves a settled block's steps by rho alone
  // (CvStateErrorIn::step): repeated, with a finite factor and a factor L_t
  // of finite reciprocals. Such a step takes fma(growth, rho, local_norm),
  // no root: |L_t^-1 d| <= |d1| / s1 + (|d2| + |t| |d1|) / s2 (the 1-norm
  // bounds the 2-norm), and growth is the factor and local_norm that 1-norm
  // rounded up by 32 and 40 units, room for every rounding of the full
  // step's rho (norm), so that rho stays at least where the full step would.
  bool repeats() const { return growth_ > Real(0); }
  Real growth() const { return growth_; }
  Real local_norm(Real position, Real velocity) const {
    return std::fma(by_position_, position, by_velocity_ * velocity);
  }

  // A bound on |L_t^-1 M L_{t-1}|_2 (infinite where a factor is singular).
  Real factor() const { return factor_; }
  // Bounds on |M| entrywise: |1 - k1|, |k2| and |1 - k2 dt| (|M[0][1]| is
  // |1 - k1| dt).
  Real keep() const { return keep_; }
  Real k2() const { return k2_; }
  Real kept_velocity() const { return kept_velocity_; }
  Real dt() const { return dt_; }

  // |L_t^-1 d| for an error of at most `position` and `velocity` in each
  // entry (infinite where L_t is singular and d is not 0).
  Real norm(Real position, Real velocity) const {
    if (position == Real(0) && velocity == Real(0)) return Real(0);
    if (cv_bound::singular(after_)) return kInfinityOf<Real>;
    const Real toward = velocity + std::fabs(after_.t) * position;
    const Real a = by_reciprocals_ ? position * per_s1_ : position / after_.s1;
    const Real b = by_reciprocals_ ? toward * per_s2_ : toward / after_.s2;
    // L_t^-1 d: the coordinates' four roundings and the length's five, with
    // room for the rounding up's own.
    return rounded_up(cv_bound::length(a, b), 12);
  }
  // The largest entries of an error of norm rho.
  std::array<Real, 2> entries(Real rho) const {
    if (rho == Real(0)) return {Real(0), Real(0)};
    return {rounded_up(rho * after_.s1, 1), rounded_up(rho * velocity_reach_, 8)};
  }

 private:
  CvFactorIn<Real> after_;
  // 1 / s1 and 1 / s2 where they keep the quotients' digits (a division at
  // every norm would hold up the divider the norm's root takes).
  Real per_s1_ = 0, per_s2_ = 0;
  bool by_reciprocals_ = false;
  Real dt_;
  // |(t s1, s2)|, the velocity's reach in the norm after the step.
  Real velocity_reach_;
  // The run's 1 - k1, k2, and |1 - k2 dt| with its roundings; the largest
  // singular value of the run's L_t^-1 M L_{t-1} with its roundings, and
  // |(s1 (1 + dt t), dt s2)| before the step.
  Real run_keep_, run_k2_, run_kept_velocity_ = 0, factor_base_ = 0, reach_ = 0;
  bool singular_ = false;
  Real factor_ = 0, keep_ = 0, k2_ = 0, kept_velocity_ = 0;
  // A settled block's: the factor rounded up, and |L_t^-1 d|'s weights on
  // the position's and the velocity's errors (0 where it does not repeat).
  Real growth_ = 0, by_position_ = 0, by_velocity_ = 0;
};

// A bound on a run's state error, rho and the box, carried from step to
// step: each step moves the earlier errors through its map and adds its own
// (its roundings and its gains' errors on the innovation). A carried run's
// (in doubles, CvStateBound) takes every step's full bound, or, where its
// maps repeat, a settled block's steps by rho alone (CvStepMapIn::repeats),
// its box taken from rho where the block ends: never below the full bound,
// looser by up to sqrt(2), and far more where the covariance nearly fixes
// the velocity by the position (the box the tighter bound).
template <class Real>
class CvStateErrorIn {
 public:
  // A step whose own errors are at most `position` and `velocity`.
  [[gnu::always_inline]] void step(const CvStepMapIn<Real>& map, Real position, Real velocity) {
    if (map.repeats()) {
      rho_ = std::fma(map.growth(), rho_, map.local_norm(position, velocity));
      return;
    }
    const Real dt = map.dt();
    std::array<Real, 2> box{rounded_up(map.keep() * (box_[0] + dt * box_[1]) + position, 4),
                            rounded_up(map.k2() * box_[0] + map.kept_velocity() * box_[1] + velocity, 4)};
    const Real carried = rho_ == Real(0) ? Real(0) : map.factor() * rho_;
    rho_ = std::min(rounded_up(carried + map.norm(position, velocity), 2), map.norm(box[0], box[1]));
    const std::array<Real, 2> within = map.entries(rho_);
    box_ = {std::min(box[0], within[0]), std::min(box[1], within[1])};
  }

  // A carried run's step: its map, the measurement z, the carried state
  // before it and its correction, and the gains the step took with their
  // bounds.
  [[gnu::always_inline]] void step(const CvStepMapIn<Real>& map, double z, const CvStateIn<RestState>& before,
                                   const CvCorrected<RestState>& c, const CvStepGains& step_gains) {
    const CvGains& gains = step_gains.pairs;
    const CvGainBounds<double>& errors = step_gains.pair_errors;
    const double p = before.position.value();
    const double v = before.velocity.value();
    const double dt = map.dt();
    const double y = c.innovation;
    // A settled step's local norm from its magnitudes (begin_block).
    if (by_magnitude_ > 0.0) {
      const double magnitude = std::fabs(z) + std::fabs(p) + std::fabs(v) * std::max(dt, 1.0) + std::fabs(y);
      const double local = std::fma(by_magnitude_, magnitude,
                                    std::fma(by_position_slack_, c.state.position.slack,
                                             std::fma(by_velocity_slack_, c.state.velocity.slack, floor_)));
      if (magnitude <= kQuickMagnitude && local < kInfinity) {
        rho_ = std::fma(map.growth(), rho_, local);
        return;
      }
    }
    // The prediction p + v dt, and the innovation z - (p + v dt).
    const double predicted_rounding = cv_bound::product_rounding(v, dt) + cv_bound::sum_rounding(p, v * dt);
    const double innovation_rounding = cv_bound::sum_rounding(z, c.predicted);
    // The gains' errors weigh the innovation as the run took it, within its
    // own rounding of the exact one.
    const double innovation_size = std::fabs(y) + innovation_rounding;
    // The position: p + k1 y, or z - (r / S) y; the prediction's rounding as
    // an error of the state before, through M's first column.
    const bool complement = c.position_complement;
    const double k = complement ? gains.kept_position : gains.k1;
    double position = cv_bound::product_rounding(k, y) + cv_bound::sum_rounding(complement ? z : c.predicted, k * y) +
                      k * innovation_rounding + (complement ? errors.keep : errors.k1) * innovation_size;
    position += map.keep() * predicted_rounding;
    // The velocity: v + k2 y, or v (1 - k2 dt) + k2 (z - p), which takes no
    // prediction.
    const double k2 = std::fabs(gains.k2);
    double velocity = 0.0;
    if (c.velocity_complement) {
      const double kept = gains.kept_velocity;
      const double toward = c.toward;
      const double toward_rounding = cv_bound::sum_rounding(z, p);
      velocity = cv_bound::product_rounding(kept, v) + cv_bound::product_rounding(k2, toward) +
                 cv_bound::sum_rounding(kept * v, gains.k2 * toward) + k2 * toward_rounding +
                 errors.kept_velocity * std::fabs(v) + errors.k2 * (std::fabs(toward) + toward_rounding);
    } else {
      velocity = cv_bound::product_rounding(k2, y) + cv_bound::sum_rounding(v, gains.k2 * y) +
                 k2 * innovation_rounding + errors.k2 * innovation_size + map.k2() * predicted_rounding;
    }
    // Beside the roundings above (each a pair's), what the rests' own
    // roundings lost (RestState).
    position += kDoubleRounding * c.state.position.slack;
    velocity += kDoubleRounding * c.state.velocity.slack;
    step(map, rounded_up(position, 8), rounded_up(velocity, 10));
  }

  // Before a carried run's block of steps: where the map repeats, the
  // weights by which its steps' local errors are bounded from their
  // magnitudes alone, for the gains the block takes and their bounds.
  //
  // The full step's local errors (step) from the magnitude S = |z| + |p| +
  // |v| max(1, dt) + |y| of a step, each of |z|, |p|, |v|, |v dt| (within
  // its rounding), |y| at most S, |p + v dt| at most 2S and |z - p| 2S
  // (within theirs), cR = kCarriedRounding, U = kCarriedUnderflow, every
  // gain and dt within the split limit:
  //   position, either form (k the larger of k1 and r / S, e of their
  //   bounds): the product 1 cR k S, the sum cR (2 + k) S, the innovation's
  //   rounding k 3 cR S, the gain's error e (1 + 3 cR) S, the prediction's
  //   rounding |M|[0][0] 3 cR S: at most (cR (2 + 5k + 3 |M|[0][0]) + e (1 +
  //   4 cR)) S;
  //   velocity, v + k2 y: (cR (1 + 5 |k2| + 3 |M|[1][0]) + e2 (1 + 4 cR)) S;
  //   its complement: (cR (2 kv + 6 |k2|) + ekv + e2 (2 + 2 cR)) S;
  // and each some U: at most U (4 + k + |k2| + kv + e + e2 + ekv + 2 |M|[0][0]
  // + 2 |M|[1][0]). Beside them kDoubleRounding times each slack. The full
  // step's own roundings (its rounding up by 8 and 10 units and the sums')
  // and local_norm's lie within the 64 units of room the weights take.
  void begin_block(const CvStepMapIn<Real>& map, const CvStepGains& step_gains) {
    const CvGains& gains = step_gains.pairs;
    const CvGainBounds<double>& errors = step_gains.pair_errors;
    by_magnitude_ = 0.0;
    if (!map.repeats()) return;
    const double k = std::max(std::fabs(gains.k1), std::fabs(gains.kept_position));
    const double e = std::max(errors.k1, errors.keep);
    const double k2 = std::fabs(gains.k2);
    const double kv = std::isnan(gains.kept_velocity) ? 0.0 : std::fabs(gains.kept_velocity);
    const double e2 = errors.k2;
    const double ekv = errors.kept_velocity;
    if (!(std::max({k, k2, kv, map.dt()}) <= nuvo::kSplitLimit) || !std::isfinite(e + e2 + ekv)) return;
    const double cR = kCarriedRounding;
    const double position = cR * (2.0 + 5.0 * k + 3.0 * map.keep()) + e * (1.0 + 4.0 * cR);
    const double velocity = std::max(cR * (1.0 + 5.0 * k2 + 3.0 * map.k2()) + e2 * (1.0 + 4.0 * cR),
                                     cR * (2.0 * kv + 6.0 * k2) + ekv + e2 * (2.0 + 2.0 * cR));
    const double floor = kCarriedUnderflow * (4.0 + k + k2 + kv + e + e2 + ekv + 2.0 * map.keep() + 2.0 * map.k2());
    const double by_position = map.local_norm(1.0, 0.0);
    const double by_velocity = map.local_norm(0.0, 1.0);
    const auto room = [](double v) { return rounded_up(v, 64); };
    by_magnitude_ = room(by_position * position + by_velocity * velocity);
    by_position_slack_ = room(by_position * kDoubleRounding);
    by_velocity_slack_ = room(by_velocity * kDoubleRounding);
    floor_ = room((by_position + by_velocity) * floor);
    if (!std::isfinite(by_magnitude_ + floor_)) by_magnitude_ = 0.0;
  }

  // Where a block's steps end: where they took rho alone, the box its rho
  // allows (infinite where rho is a NaN: an infinite rho times a factor of
  // 0).
  void end_block(const CvStepMapIn<Real>& map) {
    if (!map.repeats()) return;
    if (std::isnan(rho_)) rho_ = kInfinityOf<Real>;
    box_ = map.entries(rho_);
    took_quick_ = true;
  }
  // Whether any step took rho alone.
  bool took_quick() const { return took_quick_; }

  // Bounds on the position's and the velocity's errors (in the frame).
  Real position() const { return box_[0]; }
  Real velocity() const { return box_[1]; }

 private:
  // Magnitudes past this take the full local terms: every product within
  // the split limit (toward = z - p is within twice the magnitude).
  static constexpr double kQuickMagnitude = 0.25 * nuvo::kSplitLimit;

  Real rho_ = 0;
  std::array<Real, 2> box_{0, 0};
  bool took_quick_ = false;
  // The settled steps' weights (by_magnitude_ 0: the full local terms).
  double by_magnitude_ = 0.0, by_position_slack_ = 0.0, by_velocity_slack_ = 0.0, floor_ = 0.0;
};
using CvStateBound = CvStateErrorIn<double>;

}  // namespace time_series
