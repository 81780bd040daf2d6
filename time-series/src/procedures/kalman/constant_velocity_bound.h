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
#include <optional>

#include "num/error_free.h"
#include "procedures/carried_state.h"
#include "procedures/kalman/constant_velocity_carried.h"
#include "procedures/kalman/constant_velocity_state.h"
#include "procedures/kalman/local_level_bound.h"
#include "procedures/kalman/plain_or_carried.h"

namespace time_series {

// How a run rounds its state: a plain run once per operation, within the
// unit roundoff of the result; a carried one within kCarriedRounding of its
// operands (a product with a factor past the split limit as a double), with
// an absolute error where a result or its rest falls below the normal range.
struct CvRounding {
  double unit, floor;
  bool carried;
};
inline constexpr CvRounding kPlainStateRounding{kDoubleRounding, kSubnormalSpacing, false};
inline constexpr CvRounding kCarriedStateRounding{kCarriedRounding, kCarriedUnderflow, true};

// The bounds' own arithmetic, inline: the filter takes a step's bound at every
// measurement.
namespace cv_bound {

// A bound computed in doubles, rounded up by `operations` roundings of its
// own (each within the unit roundoff), and infinite rather than NaN (an
// infinite error times a zero).
[[gnu::always_inline]] inline double rounded_up(double bound, int operations) {
  const double up = bound * (1.0 + operations * kDoubleRounding);
  return std::isnan(up) ? kInfinity : up;
}

// sqrt(a^2 + b^2) within five units roundoff (rounded_up's operations count
// them), without passing the float range on the way.
[[gnu::always_inline]] inline double length(double a, double b) {
  const double large = std::max(std::fabs(a), std::fabs(b));
  // Squares far from both ends of the range: directly.
  if (large >= 0x1p-500 && large <= 0x1p500) return std::sqrt(a * a + b * b);
  if (large == 0.0 || !std::isfinite(large)) return large;
  const double ratio = std::min(std::fabs(a), std::fabs(b)) / large;
  return large * std::sqrt(1.0 + ratio * ratio);
}

[[gnu::always_inline]] inline bool singular(const CvFactor& f) { return !(f.s1 > 0.0 && f.s2 > 0.0); }

// The rounding of a + b as a run takes it, `result` its value: a plain
// state's is within the unit roundoff of the result (and of a carried pair's
// where a start off the series made the plain state carry).
[[gnu::always_inline]] inline double sum_rounding(const CvRounding& r, double a, double b, double result) {
  const double operands = kCarriedRounding * (std::fabs(a) + std::fabs(b));
  return (r.carried ? 0.0 : r.unit * std::fabs(result)) + operands + r.floor;
}

// The rounding of k x: a pair keeps the product's error unless a factor
// passes the split limit.
[[gnu::always_inline]] inline double product_rounding(const CvRounding& r, double k, double x) {
  const bool exact_error = std::fabs(k) <= nuvo::kSplitLimit && std::fabs(x) <= nuvo::kSplitLimit;
  return (r.carried && exact_error ? r.unit : kDoubleRounding) * std::fabs(k * x) + r.floor;
}

}  // namespace cv_bound

// What a step's map takes of the covariance alone: the factors before and
// after it, the carried gains' doubles and the time step, and what follows
// from them. Past the covariance's settling every step has the same, formed
// once (CvStepShapes).
class CvStepShape {
 public:
  CvStepShape(const CvFactor& before, const CvFactor& after, double k1, double k2, double dt);

  // Whether it is the shape of these factors and gains, bit for bit.
  bool of(const CvFactor& before, const CvFactor& after, double k1, double k2) const;

 private:
  friend class CvStepMap;
  CvFactor before_, after_;
  double k1_, k2_;
  // 1 - k1; |1 - k2 dt| and its roundings; |(t s1, s2)| after the step.
  double keep_, kept_velocity_ = 0.0, velocity_reach_;
  bool singular_ = false;
  // The largest singular value of the carried doubles' L_t^-1 M L_{t-1}
  // with its roundings, and |(s1 (1 + dt t), dt s2)| before the step.
  double factor_base_ = 0.0, reach_ = 0.0;
};

// The last step's shape, formed again only where the factors or the gains
// moved.
class CvStepShapes {
 public:
  const CvStepShape& of(const CvFactor& before, const CvStepGains& gains, double dt);

 private:
  std::optional<CvStepShape> last_;
};

// A step's exact map M, in the norms of the covariance before and after it:
// the factor |L_t^-1 M L_{t-1}| bounds how far it can move rho, |M|
// componentwise (with the gains' bounds) moves the box.
class CvStepMap {
 public:
  CvStepMap(const CvStepShape& shape, const CvStepGains& gains, double dt);

  // A bound on |L_t^-1 M L_{t-1}|_2 (infinite where a factor is singular).
  double factor() const { return factor_; }
  // Bounds on |M| entrywise: |1 - k1|, |k2| and |1 - k2 dt| (|M[0][1]| is
  // |1 - k1| dt).
  double keep() const { return keep_; }
  double k2() const { return k2_; }
  double kept_velocity() const { return kept_velocity_; }
  double dt() const { return dt_; }

  // |L_t^-1 d| for an error of at most `position` and `velocity` in each
  // entry (infinite where L_t is singular and d is not 0).
  double norm(double position, double velocity) const;
  // The largest entries of an error of norm rho.
  std::array<double, 2> entries(double rho) const;

 private:
  CvFactor after_;
  double dt_;
  // |(t s1, s2)|, the velocity's reach in the norm after the step.
  double velocity_reach_;
  double factor_, keep_, k2_, kept_velocity_;
};

// One correction as a run computed it, and the plain gains it took.
struct CvStepValues {
  double z, position, velocity;  // the measurement and the state before the step
  const CvCorrected& corrected;
  const CvGains& gains;
};

// The bound on one run's state.
class CvStateBound {
 public:
  explicit CvStateBound(CvRounding rounding) : rounding_(rounding) {}

  // One step: its map, the run's values, and the bounds on the distance of
  // the gains it took from the exact ones.
  void step(const CvStepMap& map, const CvStepValues& values, const CvGainErrors& errors);

  // Bounds on the position's and the velocity's errors (in the frame).
  double position() const { return box_[0]; }
  double velocity() const { return box_[1]; }

 private:
  CvRounding rounding_;
  double rho_ = 0.0;
  std::array<double, 2> box_{0.0, 0.0};
};

inline CvStepMap::CvStepMap(const CvStepShape& shape, const CvStepGains& gains, double dt)
    : after_(shape.after_), dt_(dt), velocity_reach_(shape.velocity_reach_) {
  const double dk1 = gains.carried.k1;
  const double dk2 = gains.carried.k2;
  // |M| entrywise with the exact gains: the carried doubles', their
  // bounds, and the roundings of 1 - k1 and of 1 - k2 dt.
  keep_ = cv_bound::rounded_up(shape.keep_ * (1.0 + kDoubleRounding) + dk1, 2);
  k2_ = cv_bound::rounded_up(std::fabs(shape.k2_) + dk2, 1);
  kept_velocity_ = cv_bound::rounded_up(shape.kept_velocity_ + dt * dk2, 4);
  if (shape.singular_) {
    factor_ = kInfinity;
    return;
  }
  const auto& [S1, T, S2] = after_;
  // The exact gains' M less the carried doubles': (dk1, dk2)^T (1, dt).
  const double moved = cv_bound::length(dk1 / S1, (dk2 + std::fabs(T) * dk1) / S2) * shape.reach_;
  factor_ = cv_bound::rounded_up(shape.factor_base_ + cv_bound::rounded_up(moved, 14), 3);
}

inline double CvStepMap::norm(double position, double velocity) const {
  if (position == 0.0 && velocity == 0.0) return 0.0;
  if (cv_bound::singular(after_)) return kInfinity;
  return cv_bound::rounded_up(cv_bound::length(position / after_.s1, (velocity + std::fabs(after_.t) * position) / after_.s2), 10);
}

inline std::array<double, 2> CvStepMap::entries(double rho) const {
  if (rho == 0.0) return {0.0, 0.0};
  return {cv_bound::rounded_up(rho * after_.s1, 1), cv_bound::rounded_up(rho * velocity_reach_, 8)};
}

[[gnu::always_inline]] inline void CvStateBound::step(const CvStepMap& map, const CvStepValues& values, const CvGainErrors& errors) {
  const CvRounding& r = rounding_;
  const CvCorrected& c = values.corrected;
  const CvGains& gains = values.gains;
  const double z = values.z;
  const double p = values.position;
  const double v = values.velocity;
  const double dt = map.dt();
  const double y = c.innovation;
  // The prediction p + v dt, and the innovation z - (p + v dt).
  const double predicted_rounding =
      cv_bound::product_rounding(r, v, dt) + cv_bound::sum_rounding(r, p, v * dt, c.predicted);
  const double innovation_rounding = cv_bound::sum_rounding(r, z, c.predicted, y);
  // The gains' errors weigh the innovation as the run took it, within its
  // own rounding of the exact one.
  const double innovation_size = std::fabs(y) + innovation_rounding;
  // The position: p + k1 y, or z - (r / S) y; the prediction's rounding as
  // an error of the state before, through M's first column.
  double position = 0.0;
  if (c.position_complement) {
    const double k = gains.kept_position;
    position = cv_bound::product_rounding(r, k, y) + cv_bound::sum_rounding(r, z, k * y, c.state.position.value()) +
               k * innovation_rounding + errors.keep * innovation_size;
  } else {
    const double k = gains.k1;
    position = cv_bound::product_rounding(r, k, y) + cv_bound::sum_rounding(r, c.predicted, k * y, c.state.position.value()) +
               k * innovation_rounding + errors.k1 * innovation_size;
  }
  position += map.keep() * predicted_rounding;
  // The velocity: v + k2 y, or v (1 - k2 dt) + k2 (z - p), which takes no
  // prediction.
  const double k2 = std::fabs(gains.k2);
  double velocity = 0.0;
  if (c.velocity_complement) {
    const double kept = gains.kept_velocity;
    const double toward = c.toward;
    const double toward_rounding = cv_bound::sum_rounding(r, z, p, toward);
    velocity = cv_bound::product_rounding(r, kept, v) + cv_bound::product_rounding(r, k2, toward) +
               cv_bound::sum_rounding(r, kept * v, gains.k2 * toward, c.state.velocity.value()) + k2 * toward_rounding +
               errors.kept_velocity * std::fabs(v) + errors.k2 * (std::fabs(toward) + toward_rounding);
  } else {
    velocity = cv_bound::product_rounding(r, k2, y) + cv_bound::sum_rounding(r, v, gains.k2 * y, c.state.velocity.value()) +
               k2 * innovation_rounding + errors.k2 * innovation_size + map.k2() * predicted_rounding;
  }
  position = cv_bound::rounded_up(position, 8);
  velocity = cv_bound::rounded_up(velocity, 10);
  // The box through |M|, rho through the step's factor; each cut to the
  // other.
  std::array<double, 2> box{
      cv_bound::rounded_up(map.keep() * (box_[0] + dt * box_[1]) + position, 4),
      cv_bound::rounded_up(map.k2() * box_[0] + map.kept_velocity() * box_[1] + velocity, 4)};
  const double carried = rho_ == 0.0 ? 0.0 : map.factor() * rho_;
  rho_ = std::min(cv_bound::rounded_up(carried + map.norm(position, velocity), 2), map.norm(box[0], box[1]));
  const std::array<double, 2> within = map.entries(rho_);
  box_ = {std::min(box[0], within[0]), std::min(box[1], within[1])};
}

}  // namespace time_series
