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
#include <array>
#include <optional>

#include "procedures/carried_state.h"
#include "procedures/kalman/constant_velocity_carried.h"
#include "procedures/kalman/constant_velocity_state.h"
#include "procedures/kalman/local_level_bound.h"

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

}  // namespace time_series
