#pragma once
// Bounds on the rounding error of the local-level filter's and smoother's
// recursions, a few flops a step: the plain ones', taken after them in a
// loop of their own (u below is kDoubleRounding), the same maps in long
// double for the multiprecision runs, and the carried runs' (at the end).
// They bound the distance from the recursion carried out exactly on the
// given doubles, gains included.
//
// The variances. With p = p_exact (1 + rho), the prediction p + q (q >= 0
// exact) is within rho + u of its own, relatively. The gain K = f(P) =
// P / (P + r) has d ln f / d ln P = 1 - K, so the computed gain is within
// (1 - K) a + u of the exact one, a the prediction's error, besides its own
// two roundings: |K_hat - K| <= K ((1 - K) a + u). Its complement 1 - K =
// r / (P + r) has d ln / d ln P = -K, so r / S is within (1 - K) (K a + u).
// The filtered variance (1 - K) P takes the gain's rounding through the
// difference 1 - K_hat, K u P / r relative (K / (1 - K) = P / r), and K r
// none; both take (1 - K) a from the prediction's error and a rounding of
// their own. So rho' <= (1 - K) (rho + u) + local: the map contracts. A
// filtered variance below the normal range rounds absolutely: nothing is
// trusted after one (a prediction from it is at least as large, or exact).
//
// The means. A mean m_hat within E of the exact m is corrected with a gain
// within dK of the exact K: m_hat + K_hat (z - m_hat) - (m + K (z - m)) =
// (1 - K) (m_hat - m) + (K_hat - K) (z - m_hat), so E' <= (1 - K_hat + dK) E
// + dK |v| + the step's own roundings, as a smoothed level with gain K_hat:
// u (|m'| + 2 |K_hat v|) for m + K v, u (|m'| + 3 |c v|) for z - c v with
// c = r / S, and an underflow apiece. The innovation v = z - m_hat is within
// E of the exact one, so v^2 / S moves by at most (2 |v| + E) E / S. The
// smoother's backward step s = m + C (s_next - m), C = P / (P + q), is the
// same map with the filter's error E_m on m: (1 - C) (m_hat - m) + C
// (s_next_hat - s_next) + (C_hat - C) gap, so G' <= (1 - C_hat + dC) E_m +
// (C_hat + dC) G + dC |gap| + local.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "num/error_free.h"
#include "procedures/carried_state.h"
#include "procedures/kalman/carried_gain.h"
#include "procedures/series_frame.h"
#include "procedures/trust_limits.h"

namespace time_series {

// The rounding a bound takes: the relative rounding of an operation (with
// room for the second-order terms and for the bounds' own roundings) and the
// absolute error of a result below the normal range, in the `Real` the bound is
// taken in. For a run in doubles, constants.
struct DoubleRounding {
  using Real = double;
  static constexpr double unit = kDoubleRounding;
  static constexpr double floor = kSubnormalSpacing;
};

// A carried value's underflow, relative: at most kCarriedUnderflow / v of
// a positive v, and a constant 2^-160 from 2^-900 up, which holds it there
// (a division a step would cost more than the run's own steps); a value
// of 0 keeps nothing.
inline constexpr double kDividedUnderflowBelow = 0x1p-900;
inline constexpr double kUnderflowAbove = kCarriedUnderflow / kDividedUnderflowBelow;
[[gnu::always_inline]] inline double carried_underflow(double v) {
  return v >= kDividedUnderflowBelow ? kUnderflowAbove : v > 0.0 ? kCarriedUnderflow / v : kInfinity;
}

// The error of a weight w as computed (a gain g, or its complement c = 1 -
// g formed as a ratio of its own) from a prediction `predicted` relative
// off: `other` the computed weight it is not (1 - g for g, g for c); and
// the weight's own underflow.
template <class Rounding = DoubleRounding, class Real = typename Rounding::Real>
Real weight_error(Real w, Real other, Real predicted, const Rounding& u = {}) {
  return w * (other * predicted + 2 * u.unit) + u.floor;
}

// The means' map above for one correction by w d of a state within E:
// `decay` the exact factor on E (at most the computed one plus dw, the
// weight's error), `corrected` the result; the complement form z - c d
// rounds once more.
template <class Rounding = DoubleRounding, class Real = typename Rounding::Real>
Real corrected_error(Real E, Real decay, Real w, Real dw, Real d, Real corrected, bool complement,
                     const Rounding& u = {}) {
  const Real rounding = u.unit * (std::fabs(corrected) + (complement ? 3 : 2) * w * std::fabs(d));
  // The step's own terms first: E's chain from step to step is one product
  // and one sum.
  return (decay + dw) * E + (dw * std::fabs(d) + rounding + 2 * u.floor);
}

// The move of v^2 / S above (twice the density's) for an innovation within
// `error` of v, with 1 / S = (1 - K) / r and 1 - K within `unit` of `keep`,
// K's complement as computed.
template <class Real>
[[gnu::always_inline]] inline Real log_likelihood_move(Real v, Real error, Real keep, Real unit, Real inverse_noise) {
  return (Real(2) * std::fabs(v) + error) * error * ((keep + unit) * inverse_noise);
}

// The filter's bounds: the filtered variance's relative error and the mean's
// absolute error, after each step; for a run in doubles, or with another
// `Rounding` (in long double, with no floor) for one in the multiprecision
// float.
template <class Rounding>
class FilterBoundOf {
 public:
  using Real = typename Rounding::Real;
  explicit FilterBoundOf(Real noise, Rounding u = {}) : inverse_noise_(1 / noise), u_(u) {}

  // One step: the prediction `prior`, the gain K, the innovation v and the
  // corrected mean and variance as computed; `complement` where the mean was
  // corrected by z - (r / S) v, `variance_complement` where the variance is
  // K r. An innovation past the float range leaves the bound infinite or
  // not a number, which trusts nothing.
  void step(Real prior, Real K, Real v, Real mean, Real variance, bool complement, bool variance_complement) {
    const Real keep = 1 - K;
    log_likelihood_ += log_likelihood_move(v, mean_, keep, u_.unit, inverse_noise_);
    // A prior of 0 within a relative bound below 1 is exactly 0 (p0 and q
    // are): the gain is exactly 0, and the mean and the variance stay as
    // they were, unrounded.
    if (prior == 0 && variance_ < 1) return;
    const Real predicted = variance_ + u_.unit;
    // The complement form z - c v, c = r / S, keeps c of the mean's error.
    const Real c = complement ? 1 / (prior * inverse_noise_ + 1) : keep;
    const Real w = complement ? c : K;
    mean_ =
        corrected_error(mean_, c, w, weight_error(w, complement ? K : keep, predicted, u_), v, mean, complement, u_);
    const Real variance_local = u_.unit * (variance_complement ? 3 : 2 + 2 * prior * inverse_noise_);
    // 1 - K may round to 0 where K r is taken: the rounding there covers it.
    const Real contraction = keep + u_.unit;
    variance_ = contraction * variance_ + (contraction * u_.unit + variance_local);
    if constexpr (Rounding::floor > 0) {
      if (variance < std::numeric_limits<double>::min() && prior != 0) variance_ = kInfinityOf<Real>;
    }
  }

  Real mean_error() const { return mean_; }
  Real variance_error() const { return variance_; }
  // A bound on how far the means' errors move the sum of v^2 / S.
  Real log_likelihood_error() const { return log_likelihood_; }

 private:
  Real inverse_noise_;
  Rounding u_;
  Real variance_ = 0;
  Real mean_ = 0;
  Real log_likelihood_ = 0;
};
using FilterBound = FilterBoundOf<DoubleRounding>;

// The relative error of a carried gain w = P / (P + n) against the exact
// one, with 1 - w `keep`, for a P `P_error` off (relative): (1 - w) times
// it and the gain's own roundings, and a few units roundoff more where its
// remainder was not formed exactly (carried_gain.h).
inline double carried_gain_error(double keep, double P_error, bool kept) {
  return keep * P_error + 4.0 * kCarriedRounding + (kept ? 0.0 : 4.0 * kDoubleRounding);
}

// The carried variances' relative bounds (carried_gain.h's recursion),
// step by step: the last variance's and gain's, and the largest variance's
// so far.
class CarriedVariancesBound {
 public:
  // One step with the carried gain's double `carried_K` and keep = 1 - K:
  // the carried prior's, S's and gain's bounds (carried_gain_error), and the
  // variance after it: the prior itself for a gain below the normal range,
  // else the carried gain times r.
  [[gnu::always_inline]] void step(double keep, double carried_K, double noise, bool gain_kept) {
    const double prior_error = variance_ + kCarriedRounding;
    gain_ = carried_gain_error(keep, prior_error, gain_kept);
    variance_ = std::fabs(carried_K) < std::numeric_limits<double>::min()
                    ? prior_error + 2.0 * std::fabs(carried_K)
                    : gain_ + kCarriedRounding + (noise > nuvo::kSplitLimit ? kDoubleRounding : 0.0) +
                          carried_underflow(carried_K * noise);
    largest_ = std::max(largest_, variance_);
  }

  double last() const { return variance_; }
  double gain() const { return gain_; }
  double largest() const { return largest_; }

 private:
  double variance_ = 0.0;
  double gain_ = 0.0;
  double largest_ = 0.0;
};

// The bound after a carried correction from `from` (within from_error)
// towards `to` (within to_error), d = to - from, the result `corrected`, by
// the plain gain and its error against the carried one, `gain_error` off the
// exact gain relatively: from + w d weighs the two errors 1 - w and w, the
// complement form to - c d (c about the carried gain from `rest`, its error
// rounded once more) c and 1 - c, each moved by the weight's error and its
// distance dw from the exact one. A d past the float range leaves it infinite.
// Then the roundings: d's weighed by w, the product w d (a double's where d
// passes the split limit), the weight's error times d, and the two sums; an
// underflow apiece, where anything is not zero.
inline double carried_correction_error(double from_error, double to_error, FactorPair gain, double gain_error,
                                       double rest, double from, double to, double d, double corrected,
                                       bool complement) {
  if (!std::isfinite(d)) return kInfinity;
  const double dK = gain.value * gain_error + kDoubleRounding * std::fabs(gain.error) + kSubnormalSpacing;
  const FactorPair w = complement ? complement_about(rest, gain) : gain;
  const double dw = complement ? dK + kDoubleRounding * std::fabs(w.error) : dK;
  const double kept = (1.0 - w.value) * (1.0 + kDoubleRounding) + std::fabs(w.error) + dw;
  const double taken = w.value + std::fabs(w.error) + dw;
  const double wd = std::fabs(w.value * d);
  const double size = std::fabs(from) + std::fabs(to);
  const double underflow = from == 0.0 && to == 0.0 && d == 0.0 ? 0.0 : 5.0 * kCarriedUnderflow;
  const double rounding =
      kCarriedRounding * (w.value * size + 3.0 * wd + std::fabs(w.error * d) + size + std::fabs(corrected)) +
      (std::fabs(d) > nuvo::kSplitLimit ? kDoubleRounding * wd : 0.0) + kDoubleRounding * std::fabs(w.error * d) +
      underflow;
  return (complement ? taken : kept) * from_error + (complement ? kept : taken) * to_error + dw * std::fabs(d) +
         rounding;
}

// The filter's bounds over a carried run (carried_state.h), step by step:
// the carried variances' relative error and the carried mean's absolute
// error, by the same maps with an operation on pairs rounding by
// kCarriedRounding of its operands and one on doubles by the unit roundoff.
// The gain the mean takes is the plain K and its error against the carried
// gain, which is within carried_gain_error of the exact one. Where the
// complement 1 - K is taken, it comes from the carried gain: within that
// gain's absolute error, which is not small beside a complement far below
// it (a noise far below the prior's last place), and the bound shows it.
class CarriedFilterBound {
 public:
  explicit CarriedFilterBound(double noise) : noise_(noise), inverse_noise_(1.0 / noise) {}

  // One step as the carried run took it: `gain_error` the plain gain's error
  // against the carried one as the mean took it, `complement` where the mean
  // was corrected by z - (1 - K) v, and `rests_lost` what the rests' own
  // roundings lost beside the pairs' (RestState's slack, absolute). An
  // innovation past the float range leaves the bound infinite.
  [[gnu::always_inline]] void step(double S, double K, double gain_error, double carried_K, bool gain_kept, double z,
                                   double v, double mean, double corrected, bool complement, double rests_lost) {
    const double keep = 1.0 - K;
    variances_.step(keep, carried_K, noise_, gain_kept);
    log_likelihood_ += log_likelihood_move(v, mean_, keep, kDoubleRounding, inverse_noise_);
    mean_ = carried_correction_error(mean_, 0.0, {K, gain_error}, variances_.gain(), complement ? noise_ / S : 0.0, mean, z, v,
                                     corrected, complement) +
            rests_lost;
  }

  double mean_error() const { return mean_; }
  // The largest relative bound on the carried variances so far, and the
  // last variance's and gain's.
  double variance_error() const { return variances_.largest(); }
  double last_variance_error() const { return variances_.last(); }
  double gain_error() const { return variances_.gain(); }
  double log_likelihood_error() const { return log_likelihood_; }

 private:
  double noise_, inverse_noise_;
  CarriedVariancesBound variances_;
  double mean_ = 0.0;
  double log_likelihood_ = 0.0;
};

// The smoother's bound, from the last filtered mean's bound backwards, with
// `filter_variance` the largest of the filter's relative variance bounds;
// in `Real` as the filter's (FilterBoundOf).
template <class Rounding>
class SmootherBoundOf {
 public:
  using Real = typename Rounding::Real;
  SmootherBoundOf(Real last_filter_mean, Real filter_variance, Rounding u = {})
      : error_(last_filter_mean), predicted_(filter_variance + u.unit), u_(u) {}

  // One backward step with the gain C, the gap s_next - m, the smoothed mean
  // as computed and the filter's bound on m; the `complement` form s_next -
  // c gap, c = q / (P + q), weighs the filter's error and the smoother's by
  // c and 1 - c. A gap past the float range leaves the bound infinite.
  void step(Real C, Real c, Real gap, Real smoothed, Real filter_mean, bool complement) {
    const Real w = complement ? c : C;
    const Real dw = weight_error(w, complement ? C : 1 - C, predicted_, u_);
    error_ = corrected_error(error_, complement ? 1 - c : C, w, dw, gap, smoothed, complement, u_) +
             ((complement ? c : 1 - C) + dw) * filter_mean;
  }

  Real error() const { return error_; }

 private:
  Real error_;
  Real predicted_;
  Rounding u_;
};
using SmootherBound = SmootherBoundOf<DoubleRounding>;

// The smoother's first variance as a pass in doubles takes it, V = P + (C C)
// (V_next - (P + q)) backwards from the last filtered variance: a bound on
// its distance from the exact recursion's, absolute. With the exact P, V =
// C q + C^2 V_next, so an error E in V_next moves V by C^2 E, and P's
// relative error rho by at most rho C (1 - C) (q + 2 C V_next) (dC / dP = C
// (1 - C) / P), to first order: a rho past 2^-20 trusts nothing. The
// computed C is within e = rho + 2u of the exact (P + q's rounding and its
// own), so C^2 within C C + 3 e, C within C + e and 1 - C within 1 - C + e.
// Then the step's roundings: P + q's, C's and C C's through (C C) d, d =
// V_next - (P + q) and its own, the product's and the sum's, u (|V| + C C
// (P + q + 4 |d|)) in all, and an underflow apiece. Where P + q is 0 (q and
// P exactly 0) C is 0 and V is P, exactly.
class SmoothedVarianceBound {
 public:
  // From the last filtered variance, every one within `relative` of its
  // exact value.
  SmoothedVarianceBound(double last, double relative)
      : error_(relative * std::fabs(last)),
        zero_error_(relative < 1.0 ? 0.0 : kInfinity),
        rho_(relative <= kFirstOrderBelow ? relative * kSecondOrderRoom : kInfinity),
        C_error_(rho_ + 2.0 * kDoubleRounding) {}

  // One step back to V from V_next, with the pass's P + q, C, C C and d.
  [[gnu::always_inline]] void step(double q, double predicted, double C, double CC, double d, double V,
                                   double V_next) {
    if (!(predicted > 0.0)) {
      error_ = zero_error_;
      return;
    }
    const double C_above = C + C_error_;
    const double moved = rho_ * C_above * ((1.0 - C) + C_error_) * (q + 2.0 * C_above * std::fabs(V_next));
    const double rounding =
        kDoubleRounding * (std::fabs(V) + CC * (predicted + 4.0 * std::fabs(d))) + 4.0 * kSubnormalSpacing;
    error_ = (CC + 3.0 * C_error_) * error_ + (moved + rounding);
  }

  double error() const { return error_; }

 private:
  // The largest rho whose first-order move the bound takes, and the room
  // for the second-order terms up to it (rho^2 beside rho, with 4 to spare).
  static constexpr double kFirstOrderBelow = 0x1p-20;
  static constexpr double kSecondOrderRoom = 1.0 + 0x1p-18;

  double error_, zero_error_, rho_, C_error_;
};

// The same first variance carried, from the filtered variances carried to
// about twice the digits, each a plain double P and its rest to the carried
// one, within `relative` of the exact: C (q + C V_next), the same value as a
// sum of positive terms, which keeps the digits the form above loses to
// cancellation where V lies far below P (a small q over a long series). Its
// relative bound grows by twice C's (carried_gain_error, P's error weighed
// by 1 - C; and the rest's, rounded once, which C's sum takes unnormalised)
// and three pair roundings a step, and by the sum's and the product's
// underflow, relative (carried_underflow).
class CarriedSmoothedVariance {
 public:
  // From the last filtered variance.
  CarriedSmoothedVariance(double P, double rest, double relative)
      : value_(CompensatedPair(P).plus(CompensatedPair(rest))), error_(relative + rest_error(P, rest)) {}

  // One step back over P with its carried gain C = P / (P + q): exactly 0
  // where P is (C is 0, and V is P).
  [[gnu::always_inline]] void step(double P, double rest, double relative, const CarriedGain& C, double q) {
    if (P == 0.0 && rest == 0.0 && relative < 1.0) {
      value_ = CompensatedPair(0.0);
      error_ = 0.0;
      return;
    }
    const double rest_off = rest_error(P, rest);
    if (C.gain.value < kSmallGain) {
      const bool near =
          error_ < 1.0 && relative + rest_off < 1.0 && std::fabs(value_.value()) <= kSmallGainReach * std::fabs(P);
      value_ = CompensatedPair(P).plus(CompensatedPair(rest));
      error_ = near ? relative + rest_off + kSmallGainError : kInfinity;
      return;
    }
    const CompensatedPair gain(C.gain.value, C.gain.error);
    const CompensatedPair sum = CompensatedPair(q).plus(gain.times(value_));
    value_ = gain.times(sum);
    const double C_error = carried_gain_error(1.0 - C.gain.value, relative + rest_off, C.kept) + rest_off;
    error_ += 2.0 * C_error + 3.0 * kCarriedRounding + carried_underflow(sum.value()) +
              carried_underflow(value_.value());
  }

  const CompensatedPair& value() const { return value_; }
  double error() const { return error_; }

 private:
  // A C below 2^-900, whose rest would leave the normal range, leaves V =
  // P (1 - C) + C^2 V_next within P C + C^2 V_next of P: within 2^-899 of
  // it, relatively, where V_next lies below 2^900 P (P far below q, and
  // V_next near it) and the bounds below 1; 2^-897 with 4 to spare.
  static constexpr double kSmallGain = 0x1p-900;
  static constexpr double kSmallGainReach = 1.0 / kSmallGain;
  static constexpr double kSmallGainError = 8.0 * kSmallGain;
  // A rest below 2^-30 of P is taken as that (no division a step): its
  // rounding, 4 u of it, is then within 2^-80 of P.
  static constexpr double kSmallRest = 0x1p-30;
  static constexpr double kSmallRestError = 4.0 * kDoubleRounding * kSmallRest;

  // A few units roundoff of the rest, relative to P.
  static double rest_error(double P, double rest) {
    const double size = std::fabs(rest);
    if (size <= kSmallRest * std::fabs(P)) return rest == 0.0 ? 0.0 : kSmallRestError;
    return P == 0.0 ? kInfinity : 4.0 * kDoubleRounding * size / std::fabs(P);
  }

  CompensatedPair value_;
  double error_;
};

// An output computed in doubles beside the same output carried in pairs
// (relative bound `relative`): the double where its gap to the pair and
// the pair's bound trust it on its own value, else the pair's own double
// where its bound does; none where neither is trusted.
inline std::optional<double> held_by_pair(double plain, const CompensatedPair& carried, double relative) {
  const double bound = relative * std::fabs(carried.value());
  if (trusted_on_own_value(plain, plain_error(plain, carried, bound))) return plain;
  const double nearest = carried.value() + carried.error();
  if (trusted_on_own_value(nearest, plain_error(nearest, carried, bound))) return nearest;
  return std::nullopt;
}

// The filter's bounds over a plain run, taken after it a block of steps at
// a time in a loop of their own (the gains formed again by the run's own
// operations, to the bit), so that a run can be given up part way: the
// start (m0, p0), q and r in the run's frame and variances' unit and the
// series' level in the frame; each mean's bound goes to `mean_errors` where
// one is given.
class PlainRunBound {
 public:
  PlainRunBound(double m0, double p0, double q, double r, double level_in_frame, std::vector<double>* mean_errors)
      : bound_(r), mean_(m0), variance_(p0), q_(q), r_(r), level_in_frame_(level_in_frame), mean_errors_(mean_errors) {}

  // Takes the steps of the run from where the last call stopped up to the
  // end of `means`: whether every mean so far is trusted on its own value
  // (trust_limits.h). The measurements as the run read them; the variances
  // those of the last steps taken, the run's or its last block's. Not
  // inlined: inside the run's function it slowed the run's own steps by
  // some 7 % (local_level_million/level).
  template <class Measurements>
  [[gnu::noinline]] bool extend(Measurements measurements, std::span<const double> means,
                                std::span<const double> variances) {
    const std::size_t first_variance = means.size() - variances.size();
    for (; done_ < means.size(); ++done_) {
      const double z = measurements[done_];
      const double prior = variance_ + q_;
      const double K = prior / (prior + r_);
      const double v = z - mean_;
      mean_ = means[done_];
      variance_ = variances[done_ - first_variance];
      bound_.step(prior, K, v, mean_, variance_, false, false);
      if (!trusted_on_own_value(mean_ + level_in_frame_, bound_.mean_error())) return false;
      if (mean_errors_) mean_errors_->push_back(bound_.mean_error());
      variance_error_ = std::max(variance_error_, bound_.variance_error());
    }
    return true;
  }

  // The largest relative variance bound, and how far the means' errors move
  // the sum of v^2 / S, so far.
  double variance_error() const { return variance_error_; }
  double last_variance_error() const { return bound_.variance_error(); }
  double log_likelihood_error() const { return bound_.log_likelihood_error(); }

 private:
  FilterBound bound_;
  double mean_, variance_, q_, r_, level_in_frame_;
  std::vector<double>* mean_errors_;
  std::size_t done_ = 0;
  double variance_error_ = 0.0;
};

}  // namespace time_series
