#pragma once
// Bounds on the rounding error a smoothing recursion gathers, run beside it in
// a few flops a step (recursion_ladder.h judges the outputs by them).
// A recursion's state error obeys the exact recursion's own linear map: each
// step multiplies the error so far by it and adds the step's rounding. For a
// level alone the map is the factor 1 - alpha; for Holt's level and trend it
// is a 2x2 matrix A whose powers shrink (its spectral radius rho <= 1 for
// parameters in (0, 1]) though not in every norm step by step, so the bound
// uses Cayley-Hamilton: A^j = s_j A - det s_(j-1) I with |s_j| <= j rho^(j-1)
// <= j sigma^(j-1) =: c_j for any sigma >= rho.
// The runs on a wider state (a compensated pair, carried_state.h, or the
// multiprecision float, wide_real.h) take their outputs back the same way.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "procedures/carried_state.h"
#include "procedures/exponential_smoothing/residual_squares.h"
#include "procedures/recursion_ladder.h"
#include "procedures/series_frame.h"
#include "procedures/trust_limits.h"
#include "procedures/wide_real.h"

namespace time_series {

// A plain recursion's sum of squares is trusted when its bound is within the
// 1e-9 promised. Its terms carry the level's last place, which is far above
// a small residual's, and its additions round in order: bounds that hold on
// n terms each, where the actual errors mostly cancel. The state that forms
// the residuals still answers to kTrustedError.
inline constexpr double kTrustedSumError = 1e-9;

// A plain double on the series' level computed in `frame`, back: itself
// where the frame is the identity (a -0.0 stays -0.0).
inline double on_level_back(double v, SeriesFrame frame) { return frame.is_identity() ? v : series_back(v, frame); }

// The relative rounding of an operation at `bits` bits, with the same room.
inline double wide_rounding(long bits) { return std::ldexp(1.0, static_cast<int>(2 - bits)); }

// A wide run forms its error bound in doubles as if it rounded at
// kBoundBits bits, and the bound is that times 2^bound_exponent(bits): formed
// at its own rounding, its terms would underflow from some thousand bits on,
// where a bound that came out 0 would trust anything below the normal range.
// A wide run's bounds have no absolute terms, so they are linear in the
// rounding; the square of a bound (in a sum of squares') only comes out the
// larger.
inline constexpr long kBoundBits = 54;
inline int bound_exponent(long bits) { return static_cast<int>(kBoundBits - bits); }

// A run's bound on its state as it formed it: a wide state no operation
// rounded is exact, its bound 0 (an output of 0 it proves exactly 0).
template <class State>
double state_error(const State& /*state*/, double error) {
  return error;
}
inline double state_error(const WideReal& state, double error) { return state.exact() ? 0.0 : error; }

// A run's state in `frame` (a double, a compensated pair or a wide state),
// within error * 2^error_exponent there, as an output in the series' own
// unit: a value on the series' level, whose taking back rounds once more, or
// a quantity of the unit's `power`, scaled exactly in the normal range.
template <class State>
BoundedOutput level_output(const State& state, double error, SeriesFrame frame, int error_exponent = 0) {
  const double back = on_level_back(state, frame);
  return {back,
          unit_back(std::ldexp(state_error(state, error), error_exponent), frame) + kDoubleRounding * std::fabs(back),
          1};
}
template <class State>
BoundedOutput power_output(const State& state, double error, SeriesFrame frame, int power, int error_exponent = 0,
                           double trusted = kTrustedError) {
  return {unit_back(state, frame, power),
          unit_back(std::ldexp(state_error(state, error), error_exponent), frame, power), power, trusted};
}

// The bound of a state whose error shrinks by `decay` (in [0, 1]) a step:
// error' = decay error + local.
struct DecayingBound {
  double decay;
  double error = 0.0;

  void step(double local) { error = decay * error + local; }
};

// sum_k eps_k c_(n-k) over the steps so far, with c_0 = 1 and c_j = j
// sigma^(j-1) for j >= 1: the last term apart, two running sums; in `Real`,
// the bound's own number type.
template <class Real>
class PowerSum {
 public:
  explicit PowerSum(double sigma) : sigma_(sigma) {}

  void step(Real local, Real last) {
    before_last_ = twice_summed_;
    summed_ = sigma_ * summed_ + local;
    twice_summed_ = sigma_ * twice_summed_ + summed_;
    last_ = last;
  }

  Real value() const { return last_ + before_last_; }

 private:
  double sigma_;
  Real summed_ = 0.0;        // sum_k sigma^(n-k) eps_k
  Real twice_summed_ = 0.0;  // sum_k (n - k + 1) sigma^(n-k) eps_k
  Real before_last_ = 0.0;   // twice_summed_ before the last step
  Real last_ = 0.0;
};

// The bounds of Holt's level and trend, whose error map is A = [[1 - alpha,
// (1 - alpha) phi], [-alpha beta, phi (1 - alpha beta)]]. With a step's local
// errors (l, t) the two rows of A^j (l, t) are at most c_j (2 |l| + |t|) and
// c_j (alpha beta |l| + 2 |t|), det s_(j-1) included. In doubles, or in
// long double for a multiprecision run, whose magnitudes may pass the
// doubles' range where its values do not.
template <class Real = double>
class HoltBound {
 public:
  HoltBound(double alpha, double beta, double phi)
      : coupling_(alpha * beta), level_(spectral_bound(alpha, beta, phi)), trend_(spectral_bound(alpha, beta, phi)) {}

  // A step's local errors: the new level's, and the new trend's (which holds
  // beta times the level's where the trend is formed from the new level).
  void step(Real level_local, Real trend_local) {
    level_.step(2.0 * level_local + trend_local, level_local);
    trend_.step(coupling_ * level_local + 2.0 * trend_local, trend_local);
  }

  Real level_error() const { return level_.value(); }
  Real trend_error() const { return trend_.value(); }

  // An upper bound on A's spectral radius: the roots of lambda^2 - trace
  // lambda + det, det = (1 - alpha) phi; slack for the rounding of the square
  // root near a double root, and never above 1 (where the powers may grow
  // linearly, which the sums hold).
  static double spectral_bound(double alpha, double beta, double phi) {
    const double keep = 1.0 - alpha;
    const double trace = keep + phi * (1.0 - alpha * beta);
    const double det = keep * phi;
    const double discriminant = trace * trace - 4.0 * det;
    const double rho = discriminant < 0.0 ? std::sqrt(det) : (trace + std::sqrt(discriminant)) / 2.0;
    return std::min(1.0, rho + 0x1p-20);
  }

 private:
  double coupling_;
  PowerSum<Real> level_;
  PowerSum<Real> trend_;
};

// A bound on what the residuals' own errors and the squares' roundings bring
// into a sum of squares: with e_hat within `e_error` of its exact e and the
// residual's own rounding, off = e_error + u |e_hat|, each rounded square is
// within off (2 |e_hat| + off) + u e_hat^2 of e^2. Summed as (1 + u) times
// e_error (2 |e_hat| + e_error) a term, the rest from the sum of the squares.
class SquaresBound {
 public:
  void add(double e_hat, double e_error) {
    spread_ += e_error * (2.0 * std::fabs(e_hat) + e_error);
    largest_ = std::max(largest_, std::fabs(e_hat));
    least_largest_ = std::max(least_largest_, std::fabs(e_hat) - e_error);
  }

  // The bound for `count` squares whose sum (rounded, or compensated) is
  // `sum`; residuals all zero square exactly.
  double error(double sum, std::size_t count) const {
    return (1.0 + kDoubleRounding) * spread_ + 4.0 * kDoubleRounding * std::fabs(sum) +
           (largest_ == 0.0 ? 0.0 : static_cast<double>(count) * kSubnormalSpacing);
  }
  // The part the residuals' own errors make, for squares taken exactly.
  double residuals_error() const { return (1.0 + kDoubleRounding) * spread_; }
  // At most the largest exact residual's magnitude: its square alone bounds
  // the sum from below where the bound above passes the float range itself.
  double least_largest() const { return least_largest_; }

 private:
  double spread_ = 0.0;
  double largest_ = 0.0;  // of |e_hat|
  double least_largest_ = 0.0;  // of |e_hat| - e_error
};

// A bound on the rounding of `count` terms of one sign added in order, whose
// rounded sum is `sum`: each addition rounds within u of a partial sum, none
// above the whole, so within (count - 1) u / (1 - 2 (count - 1) u) of it.
inline double sequential_sum_error(double sum, std::size_t count) {
  const double spread = static_cast<double>(count) * 0x1p-53;
  return (1.0 + kDoubleRounding) * spread / (1.0 - 2.0 * spread) * std::fabs(sum);
}

// Whether the largest exact residual `bound` took so far (in `frame`)
// squares past the float range in the series' unit: then so does the sum of
// squares, however long the series that begins with these values.
inline bool largest_square_past_range(const SquaresBound& bound, SeriesFrame frame) {
  const double least = unit_back(bound.least_largest(), frame);
  return least * least > std::numeric_limits<double>::max();
}

// Whether a plain run's sum of squares lies past the float range in the
// series' unit whatever the roundings: its value is infinite, and no run
// brings it back. `squares` summed them in their unit, where the sum and its
// bound (from `bound`, the residuals' errors in the frame `frame`) stay
// finite but for residuals near 2^512, whose bound passes the range: there
// the largest one's square alone does.
inline bool squares_past_range(const ResidualSquares& squares, const SquaresBound& bound, std::size_t count,
                               SeriesFrame frame) {
  if (largest_square_past_range(bound, frame)) return true;
  const int exponent = squares.exponent();
  const double in_unit = squares.sum_in_unit();
  const double in_unit_error = std::ldexp(bound.error(0.0, count), -2 * exponent) + 4.0 * kDoubleRounding * in_unit +
                               sequential_sum_error(in_unit, count) +
                               static_cast<double>(squares.count()) * kSubnormalSpacing;
  return in_unit - in_unit_error > std::ldexp(std::numeric_limits<double>::max(), -2 * exponent);
}

}  // namespace time_series
