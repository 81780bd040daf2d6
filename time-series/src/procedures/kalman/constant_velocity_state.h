#pragma once
// The constant-velocity filter's state [position, velocity] in doubles: its
// correction by one measurement, plain or carried (carried_state.h).
#include <cmath>

#include "procedures/carried_state.h"
#include "procedures/kalman/constant_velocity_model.h"
#include "procedures/kalman/scalar_update.h"
#include "procedures/trust_limits.h"
#include "num/error_free.h"

namespace time_series {

// The state [position, velocity] of one kind of value: plain or carried
// (carried_state.h), or a double and its rest (RestStateOf).
template <class State>
struct CvStateIn {
  State position, velocity;
};
template <class Product>
using CvStateOf = CvStateIn<CarriedStateOf<Product>>;
using CvState = CvStateOf<SplitProduct>;

// The same state, its products formed by `Product`: the same bits.
template <class Product, class Other>
CvStateOf<Product> with_products(const CvStateOf<Other>& state) {
  return {CarriedStateOf<Product>(state.position), CarriedStateOf<Product>(state.velocity)};
}

// A carried value as the plain arithmetic's double and a rest beside it:
// each operation's exact error (two-sum, and products by `Product`, the
// same bits on any processor) gathered into the rest in doubles and never
// folded back into the double, so that a step waits on its plain
// operations alone, not on a pair's renormalisation.
//
// What the rests' own roundings lose is kept as `slack`, in units of the
// rounding: they lose at most kDoubleRounding / 2 times it (the slack's
// own roundings within the other half), beside the pair's roundings the
// bound counts already (constant_velocity_bound.h), which hold the
// error-free parts' second-order terms.
template <class Product>
struct RestStateOf {
  // A rest past this share of its double is folded into it (next_step).
  static constexpr double kRestFolded = 0x1p-50;

  double plain, rest = 0.0, slack = 0.0;

  // An exact value (the flag is the carried state's: this one always
  // carries).
  RestStateOf(double exact, bool /*carry*/) : plain(exact) {}
  RestStateOf(double v, double r, double s) : plain(v), rest(r), slack(s) {}
  explicit RestStateOf(const CarriedStateOf<Product>& state) : plain(state.value()), rest(state.error()) {}

  double value() const { return plain; }

  // rests = ra + rb and r = rests + e round within half a unit of each;
  // |rests| <= |r| + |e|, and e, within half a unit of the sum, is the
  // pair's second-order term.
  [[gnu::always_inline]] RestStateOf plus(const RestStateOf& other) const {
    const nuvo::Rounded sum = nuvo::two_sum(plain, other.plain);
    const double r = (rest + other.rest) + sum.error;
    return {sum.value, r, slack + other.slack + 2.0 * std::fabs(r)};
  }
  [[gnu::always_inline]] RestStateOf minus(const RestStateOf& other) const {
    return plus(RestStateOf(-other.plain, -other.rest, other.slack));
  }
  [[gnu::always_inline]] RestStateOf times(double k) const { return times_pair(k, 0.0); }
  // (k + k_error) * this: four roundings, each within half a unit of at most
  // |k rest| + |k_error plain| (and e, second order), and the term
  // k_error * rest left out, within half a unit of |k rest| (|k_error| is
  // within half a unit of |k|). A product below the normal range loses
  // kCarriedUnderflow, in the slack's units kUnderflowSlack; none where both
  // products are 0 exactly (a state nothing moves keeps a slack of 0).
  [[gnu::always_inline]] RestStateOf times_pair(double k, double k_error) const {
    static constexpr double kUnderflowSlack = 4.0 * kCarriedUnderflow / kDoubleRounding;
    const nuvo::Rounded product = Product::of(k, plain);
    const double of_rest = k * rest;
    const double of_error = k_error * plain;
    const double r = (of_rest + of_error) + product.error;
    const bool any_product = (k != 0.0 && rest != 0.0) || (k_error != 0.0 && plain != 0.0);
    const double lost = 4.0 * std::fabs(of_rest) + 3.0 * std::fabs(of_error) + (any_product ? kUnderflowSlack : 0.0);
    return {product.value, r, (std::fabs(k) + std::fabs(k_error)) * slack + lost};
  }

  // The same value, a new step's slack starting from 0. A rest grown past
  // a few of the double's last places (a state whose plain chain loses its
  // updates, far from the measurements) is folded into the double, exactly,
  // so that the rest's own roundings stay some 2^-100 of the value, as a
  // pair's. Rare: a branch, off the chain where it is not taken.
  [[gnu::always_inline]] RestStateOf next_step() const {
    if (__builtin_expect_with_probability(std::fabs(rest) > kRestFolded * std::fabs(plain), false, 0.99)) {
      const nuvo::Rounded whole = nuvo::two_sum(plain, rest);
      if (std::isfinite(whole.value)) return {whole.value, whole.error, 0.0};
    }
    return {plain, rest, 0.0};
  }

  // As a carried state: the double nearest value + rest, and the rest of
  // that (the plain double where the value passed the float range).
  CarriedStateOf<Product> carried() const {
    const nuvo::Rounded whole = nuvo::two_sum(plain, rest);
    if (!std::isfinite(whole.value)) return CarriedStateOf<Product>::carrying(CompensatedPair<Product>(plain));
    return CarriedStateOf<Product>::carrying(CompensatedPair<Product>(whole.value, whole.error));
  }
};

// A step's gains and their complements formed from the covariance terms:
// 1 - k1 = r / S and 1 - k2 dt = (S - dt P-[0][1]) / S; a carried run's
// with the rest of each beside it (0 for a plain run's), which a carried
// state takes too.
struct CvGains {
  double k1, k2, kept_position, kept_velocity;
  double k1_rest = 0.0, k2_rest = 0.0, kept_position_rest = 0.0, kept_velocity_rest = 0.0;
};

// S (1 - k2 dt) = S - dt P-[0][1] = (p11 + dt p12 + r) + (Q11 - dt Q12),
// from the covariance p before the prediction: without the gain's rounding,
// where its two parts do not cancel (NaN where they may).
double velocity_complement(const CvCovariance& p, double dt, double r, double q11, double q12);

// The state predicted over one step and corrected by the measured position
// z, and what the correction took (for its bound, constant_velocity_bound.h).
// Where a gain comes near 1 (k1, or k2 dt) the plain correction cancels
// against the gain's rounding; there the correction takes the gain's
// complement: z - (1 - k1) y for the position, v (1 - k2 dt) + k2 (z - p)
// for the velocity, with y = z - (p + v dt) the innovation.
template <class State>
struct CvCorrected {
  CvStateIn<State> state;
  // p + v dt, y, and z - p where the velocity took its complement.
  double predicted, innovation, toward;
  bool position_complement, velocity_complement;
};
// Inline: a run takes it at every step.
template <class State>
[[gnu::always_inline]] inline CvCorrected<State> cv_corrected(const CvStateIn<State>& state, double z, double dt,
                                                              const CvGains& gains) {
  const State measured(z, false);
  const State predicted = state.position.plus(state.velocity.times(dt));
  const State y = measured.minus(predicted);
  const bool position_complement = cancels_near_one(gains.k1, y.value(), z);
  const State position = position_complement
                             ? measured.minus(y.times_pair(gains.kept_position, gains.kept_position_rest))
                             : predicted.plus(y.times_pair(gains.k1, gains.k1_rest));
  CvCorrected<State> corrected{
      {position, state.velocity}, predicted.value(), y.value(), 0.0, position_complement, false};
  // The complement's form only where k2 dt comes near 1 and the plain one
  // would cancel: the velocity is then mostly gone, the pull toward the
  // measurement what remains.
  if (!std::isnan(gains.kept_velocity) && gains.k2 * dt > kNearOne) {
    const State from = measured.minus(state.position);
    const State toward = from.times_pair(gains.k2, gains.k2_rest);
    if (cancels_near_one(gains.k2 * dt, state.velocity.value(), toward.value())) {
      corrected.state.velocity =
          state.velocity.times_pair(gains.kept_velocity, gains.kept_velocity_rest).plus(toward);
      corrected.toward = from.value();
      corrected.velocity_complement = true;
      return corrected;
    }
  }
  corrected.state.velocity = state.velocity.plus(y.times_pair(gains.k2, gains.k2_rest));
  return corrected;
}

}  // namespace time_series
