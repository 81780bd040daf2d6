#pragma once
// The constant-velocity covariance recursion on p11, p12 and the
// conditional velocity variance g, written once for every number type a
// run takes (CvCovarianceRecursion: the carried pairs,
// constant_velocity_carried.cpp, and the multiprecision float,
// constant_velocity_wide.cpp), and a running bound on its distance from the
// exact recursion where each operation rounds within `unit` of its result:
//   t = p12 / p11,   u = 1 + dt t,   h = 1 + dt t / 2,
//   a = p11 u^2 + dt^2 g + Q11,   b = p12 u + dt g + Q12,
//   g' = (p11 g + Q22 (p11 h^2 + dt^2 g / 4)) / a,
//   S = a + r,   p11' = a r / S,   p12' = b r / S,
// with the noise terms formed from q and dt. `Real` is the bound's own
// arithmetic: doubles for the carried run, long double for a run whose
// unit lies below the doubles' range.
//
// Why the bound holds. The exact prediction P -> F P F^T + Q and update P ->
// P - P H^T H P / (H P H^T + r) are monotone in the matrices' order, and for
// s >= 1 they take s P to at most s times their value at P (the update:
// s^2 P H^T H P / (s h + r) >= s P H^T H P / (h + r)), and P / s to at least
// their value over s. So the least e with (1 + e)^-1 P_exact <= P_run <=
// (1 + e) P_exact never grows through an exact step: each step adds only its
// own roundings, as a matrix error of the run's result against the exact
// step from the run's input (matrix_error of the entries' relative errors,
// which need kappa, and are large where the covariance nearly fixes the
// velocity by the position). Every sum is of positive terms and every
// operation rounds within `unit` of its result, so an entry's relative
// error is at most the sum of its operations' along its longest chain,
// counted beside each operation of CvCovarianceRecursion::step in units of
// `unit`; digits lost below some range add floors (CvCovarianceFloors).
//
// Where the covariance is singular (a start of variance 0, whose first
// prediction is the rank-one noise), a matrix error means nothing; the
// entries' relative errors are carried through the same chains beside it
// (they may grow by a few times a step, but are needed for a step or two),
// and each is taken from the other wherever that is smaller.
//
// A gain k1 = a / S (S = a + r) with a off by da relative is off by k1 (1 -
// k1) da; k2 = b / S by k2 (db + k1 da); r / S by k1 (1 - k1) da.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "num/one_instruction.h"
#include "procedures/carried_state.h"
#include "procedures/trust_limits.h"
#include "procedures/wide_real.h"

namespace time_series {

// The covariance recursion in `Number`, its roundings counted beside each
// operation of step(). Every value takes the precision of the start's variance.
template <class Number>
struct CvCovarianceRecursion {
  // The time step, dt^2, r, the noise terms Q11, Q12, Q22, and the start's
  // variance p11 = g (p12 = 0): the covariance after the last step.
  Number dt, dt2, r, q11, q12, q22, p11;
  Number p12 = valued(p11, 0.0), g = p11;
  // The last step's prediction a, b and its update: S = a + r and the gains
  // keep = r / S, k1 = a / S and k2 = b / S (these two in doubles' range
  // alone: a wider run bounds them from a, b and S).
  Number a = p11, b = p11, S = p11, k1 = p11, k2 = p11, keep = p11;
  // 1 and the step's own values.
  Number one = valued(p11, 1.0), t = p11, w = p11, u = p11, h = p11, next = p11;

  void step() {
    if (p11.is_zero())
      t.set(0.0);
    else
      t.set_quotient(p12, p11);  // t 1
    w.set_product(t, dt);        // dt t 2
    u.set_sum(w, one);           // u 3 (w >= 0)
    h.set_scaled(w, -1);
    h.set_sum(h, one);  // h 3
    // a = p11 u^2 + dt^2 g + Q11: p11 u^2 8, a 10 (12 with room).
    a.set_product(p11, u);
    a.set_product(a, u);
    a.set_product_plus(dt2, g, a);
    a.set_sum(a, q11);
    // b = p12 u + dt g + Q12: p12 u 4, b 6 (8 with room).
    b.set_product(p12, u);
    b.set_product_plus(g, dt, b);
    b.set_sum(b, q12);
    // g' = det / a, det = p11 g + Q22 (p11 h^2 + dt^2 g / 4): 14 besides a's
    // own error (26; 28 with room). With a 0 nothing is uncertain yet but the
    // noise.
    w.set_product(p11, h);
    w.set_product(w, h);
    next.set_product(dt2, g);
    next.set_scaled(next, -2);
    if (a.is_zero()) {
      g.set_sum(g, q22);
    } else if constexpr (std::is_same_v<Number, WideReal>) {  // its range holds every product
      w.set_sum(w, next);
      w.set_product(w, q22);
      next.set_product_plus(p11, g, w);
      g.set_quotient(next, a);
    } else {
      // In doubles' range each product x y / a is the larger factor's share
      // of a times the other, so that it neither leaves the range nor loses
      // its digits below it: the shares 2, Q22 p11 h^2 / a 12, two sums.
      share(u, g, p11);
      share(h, q22, w);
      u.set_sum(u, h);
      share(h, q22, next);
      g.set_sum(u, h);
    }
    // The update: S, the quotient, the product: p11' and p12' 3 each besides
    // the prediction's errors (4 with room).
    S.set_sum(a, r);
    keep.set_quotient(r, S);
    if constexpr (std::is_same_v<Number, WideReal>) {
      p11.set_product(a, keep);
      p12.set_product(b, keep);
    } else {
      // a r / S and b r / S by the larger of a / S and r / S (they sum to 1):
      // the other may lie below the range where the variances lie far apart.
      k1.set_quotient(a, S);
      k2.set_quotient(b, S);
      const bool by_gain = k1.value() >= keep.value();
      p11.set_product(by_gain ? k1 : a, by_gain ? r : keep);
      p12.set_product(by_gain ? k2 : b, by_gain ? r : keep);
    }
  }
  // p22 = g + p12^2 / p11 after the last step, three more roundings.
  Number p22() const {
    Number out = g;
    if (p11.is_zero()) return out;
    out.set_quotient(p12, p11);
    out.set_product(out, p12);
    out.set_sum(out, g);
    return out;
  }

 private:
  // x y / a as the larger factor's share of a times the other.
  void share(Number& out, const Number& x, const Number& y) {
    const bool by_x = x.value() >= y.value();
    out.set_quotient(by_x ? x : y, a);
    out.set_product(out, by_x ? y : x);
  }
  // v at the precision of `like`.
  static Number valued(Number like, double v) {
    like.set(v);
    return like;
  }
};

namespace cv_covariance {

// Past this a bound on the covariance's relative error is not worth
// carrying (a gain off by 2^-32 moves an outlier's correction far past the
// tolerance), and below it its second-order terms lie within the room
// kBoundRoom gives the first.
inline constexpr double kLargestCovarianceError = 0x1p-30;

// Relative error bounds of the entries p11, p12 and g of a covariance.
template <class Real>
struct EntryErrors {
  Real p11, p12, g;
};

// kappa = p12 / sqrt(p11 g), how nearly the covariance [[p11, p12], [p12,
// p12^2 / p11 + g]] fixes the velocity by the position: infinite where it
// does (g = 0), 0 where the two are uncorrelated.
template <class Real>
Real coupling(Real p11, Real p12, Real g) {
  if (p12 == Real(0)) return Real(0);
  if (!(p11 > Real(0) && g > Real(0))) return kInfinityOf<Real>;
  return p12 / (nuvo::square_root(p11) * nuvo::square_root(g));
}

// The relative error of such a covariance, as the least e with (1 + e)^-1 P
// <= P' <= (1 + e) P (the matrices' order), where P' moves p11, p12 and g by
// at most the relative errors d11, d12 and dg. In the coordinates w1 = x1 +
// t x2, w2 = x2 the quadratic form of P is p11 w1^2 + g w2^2 and that of P'
// - P is p11 d1 w1^2 + 2 p11 t (d2 - d1) w1 w2 + (g dg + p11 t^2 (d2 -
// d1)^2 / (1 + d1)) w2^2: so e is at most max(d11, dg) + kappa (d11 + d12)
// and the square of that cross term.
template <class Real>
Real matrix_error(Real d11, Real d12, Real dg, Real kappa) {
  const Real cross = kappa == Real(0) ? Real(0) : kappa * (d11 + d12);
  const Real e = (std::max(d11, dg) + cross * (Real(1) + cross)) * Real(kBoundRoom);
  return std::isnan(e) ? kInfinityOf<Real> : e;
}

// (1 + a)(1 + b) - 1, rounded up: two relative errors one after the other;
// infinite where either is (not NaN, which no bound would stand beside: a
// start of variance 0 is exact, and its first prediction, singular, has no
// matrix error).
template <class Real>
Real compose(Real a, Real b) {
  return rounded_up(a + b + a * b, 4);
}

// The entries' relative errors a matrix error e allows: p11's and g's (the
// Schur complement keeps the order) at most e, p12's at most e sqrt(p11
// p22) / p12 = e sqrt(1 + 1 / kappa^2).
template <class Real>
EntryErrors<Real> entry_errors(Real e, Real kappa) {
  const Real off = kappa == Real(0) ? kInfinityOf<Real> : e * nuvo::square_root(Real(1) + Real(1) / (kappa * kappa));
  return {e, std::isnan(off) ? kInfinityOf<Real> : off, e};
}

template <class Real>
EntryErrors<Real> least(const EntryErrors<Real>& a, const EntryErrors<Real>& b) {
  return {std::min(a.p11, b.p11), std::min(a.p12, b.p12), std::min(a.g, b.g)};
}

}  // namespace cv_covariance

// What one step of a run took, for its bound: the prediction's a, b and g
// and the update's p11, p12 and gains, as the bound's numbers.
template <class Real>
struct CvCovarianceStep {
  Real a, b, g, p11, p12, k1, k2;
};

// The absolute floors of a step whose run lost digits below some range:
// relative to the predicted g and the updated p11 and p12, and absolute to
// the gains k1, k2 and r / S (0 where none was lost).
template <class Real>
struct CvCovarianceFloors {
  Real g = 0, p11 = 0, p12 = 0;
  std::array<Real, 3> gains{0, 0, 0};
};

// Bounds on the distance of a step's gains k1, k2, r / S and 1 - k2 dt from
// the exact recursion's (infinite where nothing bounds them). The
// covariance's bound leaves the last to the state's run, which forms it.
template <class Real>
struct CvGainBounds {
  Real k1 = 0, k2 = 0, keep = 0, kept_velocity = 0;
};

template <class Real>
class CvCovarianceBound {
 public:
  // A run whose operations round within `unit`, from a start it holds
  // exactly.
  explicit CvCovarianceBound(Real unit) : unit_(unit) {}

  // One step as the run took it; `bounded` false where the run's numbers
  // left the range its roundings hold in.
  void step(const CvCovarianceStep<Real>& s, const CvCovarianceFloors<Real>& floors, bool bounded) {
    using namespace cv_covariance;
    const Real u = unit_;
    // The prior's entries' errors: t = p12 / p11 takes both.
    const EntryErrors<Real>& e = entries_;
    const Real dt_ratio = e.p11 + e.p12;
    // The prediction's entries' errors: those carried through its chains,
    // then the matrix error (the prior's and this prediction's roundings),
    // each where it is smaller.
    const Real da_chain = std::max({e.p11 + Real(2) * dt_ratio, e.g, Real(0)}) + Real(12) * u;
    const Real db_chain = std::max(e.p12 + dt_ratio, e.g) + Real(8) * u;
    const Real dg_chain = std::max({e.g + e.p11, e.p11 + Real(2) * dt_ratio, e.g}) + da_chain + Real(16) * u + floors.g;
    const Real kappa_predicted = coupling(s.a, s.b, s.g);
    predict_rounding_ = matrix_error(Real(12) * u, Real(8) * u, Real(28) * u + floors.g, kappa_predicted);
    predicted_ =
        std::min(compose(error_, predict_rounding_), matrix_error(da_chain, db_chain, dg_chain, kappa_predicted));
    const EntryErrors<Real> prediction =
        least({da_chain, db_chain, dg_chain}, entry_errors(predicted_, kappa_predicted));
    gain_floors_ = floors.gains;
    k1_ = std::min(s.k1, Real(1));
    k2_ = s.k2;
    // db from the matrix error: |b' - b| <= e sqrt(a c), c = g + b^2 / a.
    const Real c = s.a == Real(0) ? s.g : s.g + s.b * (s.b / s.a);
    cross_ratio_ =
        s.b == Real(0) ? kInfinityOf<Real> : nuvo::square_root(s.a) * nuvo::square_root(c) / s.b * Real(kBoundRoom);
    bound_gains(prediction.p11, prediction.p12, bounded);
    // The update: p11 off by (1 - k1) da, p12 by db + k1 da, g kept.
    const Real kappa = coupling(s.p11, s.p12, s.g);
    update_rounding_ = matrix_error(Real(4) * u + floors.p11, Real(4) * u + floors.p12, Real(0), kappa);
    const EntryErrors<Real> updated{(Real(1) - k1_) * prediction.p11 + Real(4) * u + floors.p11,
                                    prediction.p12 + k1_ * prediction.p11 + Real(4) * u + floors.p12, prediction.g};
    error_ = std::min(compose(predicted_, update_rounding_), matrix_error(updated.p11, updated.p12, updated.g, kappa));
    entries_ = least(updated, entry_errors(error_, kappa));
    if (!bounded) error_ = kInfinityOf<Real>;
  }

  // The same step again (a run whose covariance settled), `move` the
  // matrix error by which the step that settled moved it: the bound grows by
  // that move and the step's roundings (the exact steps from the frozen
  // covariance stay within them of it).
  void repeat(Real move) {
    predicted_ = cv_covariance::compose(error_, move + predict_rounding_);
    error_ = cv_covariance::compose(error_, move + predict_rounding_ + update_rounding_);
  }
  // The gains' bounds after such repeated steps (the entries' own chains are
  // not followed past them: the matrix error alone bounds them).
  void take_repeated_gains(bool bounded) {
    entries_ = {kInfinityOf<Real>, kInfinityOf<Real>, kInfinityOf<Real>};
    bound_gains(predicted_, predicted_ == Real(0) ? Real(0) : predicted_ * cross_ratio_, bounded);
  }

  const CvGainBounds<Real>& gains() const { return gains_; }

  // Bounds on the last update's p11, p12 and p22 (p22()) off the exact
  // recursion's, given those entries: relative to them where the entries'
  // chains hold, by the matrix error elsewhere (p12's by e sqrt(p11 p22)).
  std::array<Real, 3> entry_bounds(Real p11, Real p12, Real p22) const {
    const Real off = nuvo::square_root(p11) * nuvo::square_root(p22);
    const Real p22_error = std::min(error_, std::max(entries_.g, Real(2) * entries_.p12 + entries_.p11));
    return {std::min(error_, entries_.p11) * p11, std::min(error_ * off, entries_.p12 * p12),
            (p22_error + Real(4) * unit_) * p22};
  }

 private:
  // The gains' bounds from the prediction's relative errors in a and b.
  void bound_gains(Real da, Real db, bool bounded) {
    if (!bounded || !(std::max(da, db) <= Real(cv_covariance::kLargestCovarianceError))) {
      gains_ = {kInfinityOf<Real>, kInfinityOf<Real>, kInfinityOf<Real>};
      return;
    }
    // The run's own roundings: S (1) and the quotient (1).
    const Real local = Real(2) * unit_;
    const Real spread = k1_ * (Real(1) - k1_) * da;
    const Real room = Real(kBoundRoom);
    gains_.k1 = (spread + local * k1_) * room + gain_floors_[0];
    gains_.k2 = (std::fabs(k2_) * (db + k1_ * da + local)) * room + gain_floors_[1];
    gains_.keep = (spread + local * (Real(1) - k1_)) * room + gain_floors_[2];
  }

  Real unit_;
  // The matrix error and the entries' errors after the last update (exact at
  // the start), the prediction's matrix error; the last step's own roundings
  // as matrix errors, and what its gains' bounds scale by, for repeated
  // steps.
  Real error_ = 0, predicted_ = 0;
  cv_covariance::EntryErrors<Real> entries_{0, 0, 0};
  Real predict_rounding_ = 0, update_rounding_ = 0;
  Real k1_ = 0, k2_ = 0, cross_ratio_ = kInfinityOf<Real>;
  std::array<Real, 3> gain_floors_{0, 0, 0};
  CvGainBounds<Real> gains_;
};

}  // namespace time_series
