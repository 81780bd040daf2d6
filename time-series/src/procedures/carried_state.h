#pragma once
// A recursion's state that may live far from the values updating it: a
// smoothed level started far from its series, a Kalman mean after a guess
// far from the measurements. Rounded at its own last place at every step,
// such a state loses the small updates it receives, in the series' frame or
// out of it. So a state that starts off the series carries the rounding
// error of each step beside its double (a compensated state: a pair whose
// sum holds the value to about twice the double's digits), which is right
// wherever the state lives. A state that starts among the values carries
// none and rounds as the plain arithmetic does, to the bit.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "num/error_free.h"
#include "num/quad.h"
#include "procedures/series_frame.h"
#include "procedures/trust_limits.h"
#include "procedures/wide_real.h"

namespace time_series {

// a * b rounded and its error by one fused multiply-add, for factors of any
// size (error_free.h's fused_two_product keeps Dekker's bits, which lose the
// error past the split's limit): exact unless the error falls below the
// normal range, where it rounds once, as the callers' bounds count
// (kCarriedUnderflow). Built for the instruction in a run under
// with_fastest_products, a library call elsewhere: the same bits.
[[gnu::always_inline]] inline nuvo::Rounded<> fma_two_product(double a, double b) {
  const double product = a * b;
  return {product, __builtin_fma(a, b, -product)};
}

// A double as the plain recursion takes it, each operation rounded once,
// by the names the wider numbers' operations take (RestPair, WideReal), as
// values or in place: a step written once over the number type runs on it
// as written on doubles.
struct PlainDouble {
  double value;

  PlainDouble plus(PlainDouble other) const { return {value + other.value}; }
  PlainDouble minus(PlainDouble other) const { return {value - other.value}; }
  PlainDouble times(double k) const { return {value * k}; }
  void set(double v) { value = v; }
  void set_sum(PlainDouble a, PlainDouble b) { value = a.value + b.value; }
  void set_difference(PlainDouble a, PlainDouble b) { value = a.value - b.value; }
  void set_quotient(PlainDouble a, PlainDouble b) { value = a.value / b.value; }
  void set_product_plus(PlainDouble a, PlainDouble b, PlainDouble c) { value = a.value * b.value + c.value; }
  void negate() { value = -value; }
  bool is_zero() const { return value == 0.0; }
  bool at_most(double v) const { return value <= v; }
};

// The rounding of one operation on a compensated pair, relative to its
// operands' magnitudes, with room for the error terms' own roundings, and
// its absolute error where an error term falls below the normal range. A
// product with a factor past Dekker's split limit keeps no error: it rounds
// as a double does.
inline constexpr double kCarriedRounding = 0x1p-100;
inline constexpr double kCarriedUnderflow = 0x1p-1060;

// Below this the doubles' spacing is the smallest subnormal's or twice it: a
// value held as parts in a scaled unit, its parts summed and then taken
// back, would round twice there, and is taken back whole instead.
inline constexpr double kPartsRoundTwiceBelow = 0x1p-1020;

// A weight w near one, in a step m + w (z - m) from a state m towards a
// target z (a Kalman gain). The sum can be as small as (1 - w) times its
// terms: past 1 - 2^-10 it loses more than ten bits to cancellation where z
// lies far from m, and z - (1 - w)(z - m) loses none (1 - w is exact for
// w > 1/2). A computed weight carries its own rounding too, up to 2^-53,
// which is then more than 2^-43 (1e-13) of 1 - w: only a complement formed
// from its own terms (K r for (1 - K) P) keeps its digits.
inline constexpr double kNearOne = 1.0 - 0x1p-10;

// A value and its rounding error, a pair whose sum holds the value to about
// twice the double's digits: the state of a recursion that always carries.
class CompensatedPair {
 public:
  explicit CompensatedPair(double value) : high_(value), low_(0.0) {}
  // A normalised pair: |low| at most half high's last place.
  CompensatedPair(double high, double low) : high_(high), low_(low) {}

  // The double nearest the pair, and the rest.
  double value() const { return high_; }
  double error() const { return low_; }
  // The pair less a double near it (a plain run's value beside it).
  double rest_to(double plain) const { return (high_ - plain) + low_; }

  // The operations below in place, by the multiprecision float's names, so
  // that one recursion takes either.
  void set(double v) { *this = CompensatedPair(v); }
  void set_sum(const CompensatedPair& a, const CompensatedPair& b) { *this = a.plus(b); }
  void set_product(const CompensatedPair& a, const CompensatedPair& b) { *this = a.times(b); }
  void set_product_plus(const CompensatedPair& a, const CompensatedPair& b, const CompensatedPair& c) {
    *this = a.times(b).plus(c);
  }
  // a / b by its remainder, a - b q.
  void set_quotient(const CompensatedPair& a, const CompensatedPair& b) {
    const double quotient = a.high_ / b.high_;
    const CompensatedPair rest = a.minus(b.times(quotient));
    *this = normalised(quotient, rest.high_ / b.high_);
  }
  void set_scaled(const CompensatedPair& a, int exponent) { *this = a.times(std::ldexp(1.0, exponent)); }
  bool is_zero() const { return high_ == 0.0; }

  // this + other, this - other, and k * this, exact to about twice the
  // digits. Inline: the recursions call them a few times a step.
  [[gnu::always_inline]] CompensatedPair plus(const CompensatedPair& other) const {
    const nuvo::Rounded sum = nuvo::two_sum(high_, other.high_);
    return normalised(sum.value, sum.error + (low_ + other.low_));
  }
  [[gnu::always_inline]] CompensatedPair minus(const CompensatedPair& other) const {
    return plus(CompensatedPair(-other.high_, -other.low_));
  }
  [[gnu::always_inline]] CompensatedPair times(double k) const {
    const nuvo::Rounded product = nuvo::fused_two_product(k, high_);
    return normalised(product.value, product.error + k * low_);
  }
  // this * other, to about twice the digits.
  [[gnu::always_inline]] CompensatedPair times(const CompensatedPair& other) const {
    const nuvo::Rounded product = nuvo::fused_two_product(high_, other.high_);
    return normalised(product.value, product.error + (high_ * other.low_ + low_ * other.high_));
  }

 private:
  [[gnu::always_inline]] static CompensatedPair normalised(double sum, double error) {
    const double high = sum + error;
    // Past the float range the error means nothing: the state is the plain
    // one (high is not finite wherever sum is not).
    if (!std::isfinite(high)) [[unlikely]]
      return {std::isfinite(sum) ? high : sum, 0.0};
    return {high, error - (high - sum)};
  }

  double high_;
  double low_;
};

// A pair, a value on the series' level computed in `frame`, back in the
// series' unit and plus its level, rounded once; one of the unit's `power`,
// by its double alone.
inline double on_level_back(const CompensatedPair& state, SeriesFrame frame) {
  const double high = state.value();
  if (frame.is_identity()) return high;
  const nuvo::Rounded sum = nuvo::two_sum(unit_back(high, frame), frame.level);
  const double back = sum.value + (sum.error + unit_back(state.error(), frame));
  if (std::fabs(back) >= kPartsRoundTwiceBelow) return back;
  // There the pair is taken back whole and rounded once.
  return on_level_back(WideReal(high, kWholeDoubleBits).plus(WideReal(state.error(), 64)), frame);
}
inline double unit_back(const CompensatedPair& state, SeriesFrame frame, int power = 1) {
  return unit_back(state.value(), frame, power);
}

class CarriedState {
 public:
  // An exact value; `carry` says whether the state keeps its rounding errors.
  CarriedState(double value, bool carry) : pair_(value), carry_(carry) {}

  // A value on the series' level moved into `frame`, (v - level) *
  // 2^-exponent, where v scales into the frame's unit exactly: held exactly
  // by the pair, which carries where the shift rounds in one double, or
  // where `carry` says so. v and the level scale exactly, so the shift of
  // the scaled values is the scaled shift, and two-sum gives it whole.
  static CarriedState on_level_into(double v, SeriesFrame frame, bool carry) {
    const nuvo::Rounded shift = nuvo::two_sum(unit_into(v, frame), -unit_into(frame.level, frame));
    return {Pair(shift.value, shift.error), carry || shift.error != 0.0};
  }

  // The double nearest the state, and the rounding error it carries beside
  // it (+0 for a plain state).
  double value() const { return pair_.value(); }
  double error() const { return carry_ ? pair_.error() + 0.0 : 0.0; }

  // this + other, this - other, and k * this: each one rounding of the plain
  // arithmetic, or exact to about twice the digits where either carries.
  // Inline: the recursions call them a few times a step.
  [[gnu::always_inline]] CarriedState plus(const CarriedState& other) const {
    if (!carry_ && !other.carry_) return {Pair(value() + other.value()), false};
    return {pair_.plus(other.pair_), true};
  }
  [[gnu::always_inline]] CarriedState minus(const CarriedState& other) const {
    return plus({Pair(-other.value(), -other.pair_.error()), other.carry_});
  }
  [[gnu::always_inline]] CarriedState times(double k) const {
    if (!carry_) return {Pair(k * value()), false};
    return {pair_.times(k), true};
  }
  // (k + k_error) * this for a factor carried as a double and its error:
  // where the state carries, the factor's error is carried too. Plain, the
  // same as times(k).
  [[gnu::always_inline]] CarriedState times_pair(double k, double k_error) const {
    if (!carry_) return times(k);
    return {pair_.times(k).plus(Pair(k_error * value())), true};
  }

  // The state back in the series' unit and plus its level, rounded once.
  double on_level_back(SeriesFrame frame) const {
    if (carry_) return time_series::on_level_back(pair_, frame);
    if (frame.is_identity()) return value();
    return unit_back(value(), frame) + frame.level;
  }

  // The state itself, as a RestState gives its own (RestState::carried): a
  // run written over either takes its nearest double and error so.
  const CarriedState& carried() const { return *this; }

 private:
  friend struct RestState;
  using Pair = CompensatedPair;
  CarriedState(Pair pair, bool carry) : pair_(pair), carry_(carry) {}

  Pair pair_;
  bool carry_;
};

// A carried value as the plain arithmetic's double and a rest beside it:
// each operation's exact error (two-sum, and the exact products) gathered
// into the rest in doubles and never folded back into the double, so that
// a step waits on its plain operations alone, not on a pair's
// renormalisation.
//
// What the rests' own roundings lose is kept as `slack`, in units of the
// rounding: they lose at most kDoubleRounding / 2 times it (the slack's
// own roundings within the other half), beside the pair's roundings the
// bound counts already (constant_velocity_bound.h, local_level_bound.h),
// which hold the error-free parts' second-order terms.
struct RestState {
  // A rest past this share of its double is folded into it (next_step).
  static constexpr double kRestFolded = 0x1p-50;

  double plain, rest = 0.0, slack = 0.0;

  // An exact value (the flag is the carried state's: this one always
  // carries).
  RestState(double exact, bool /*carry*/) : plain(exact) {}
  RestState(double v, double r, double s) : plain(v), rest(r), slack(s) {}
  explicit RestState(const CarriedState& state) : plain(state.value()), rest(state.error()) {}

  double value() const { return plain; }

  // rests = ra + rb and r = rests + e round within half a unit of each;
  // |rests| <= |r| + |e|, and e, within half a unit of the sum, is the
  // pair's second-order term.
  [[gnu::always_inline]] RestState plus(const RestState& other) const {
    const nuvo::Rounded sum = nuvo::two_sum(plain, other.plain);
    const double r = (rest + other.rest) + sum.error;
    return {sum.value, r, slack + other.slack + 2.0 * std::fabs(r)};
  }
  [[gnu::always_inline]] RestState minus(const RestState& other) const {
    return plus(RestState(-other.plain, -other.rest, other.slack));
  }
  [[gnu::always_inline]] RestState times(double k) const { return times_pair(k, 0.0); }
  // (k + k_error) * this: four roundings, each within half a unit of at most
  // |k rest| + |k_error plain| (and e, second order), and the term
  // k_error * rest left out, within half a unit of |k rest| (|k_error| is
  // within half a unit of |k|). A product below the normal range loses
  // kCarriedUnderflow, in the slack's units kUnderflowSlack; none where both
  // products are 0 exactly (a state nothing moves keeps a slack of 0).
  [[gnu::always_inline]] RestState times_pair(double k, double k_error) const {
    static constexpr double kUnderflowSlack = 4.0 * kCarriedUnderflow / kDoubleRounding;
    const nuvo::Rounded product = nuvo::fused_two_product(k, plain);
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
  [[gnu::always_inline]] RestState next_step() const {
    if (__builtin_expect_with_probability(std::fabs(rest) > kRestFolded * std::fabs(plain), false, 0.99)) {
      const nuvo::Rounded whole = nuvo::two_sum(plain, rest);
      if (std::isfinite(whole.value)) return {whole.value, whole.error, 0.0};
    }
    return {plain, rest, 0.0};
  }

  // As a carried state: the double nearest value + rest, and the rest of
  // that (the plain double where the value passed the float range).
  CarriedState carried() const {
    const nuvo::Rounded whole = nuvo::two_sum(plain, rest);
    if (!std::isfinite(whole.value)) return {CompensatedPair(plain), true};
    return {CompensatedPair(whole.value, whole.error), true};
  }
};

// `run()` built for the fused multiply-add where the processor has the
// instruction: the same bits in fewer steps. The run and all it calls are
// built into this one function for it.
template <class Run>
[[gnu::target("fma"), gnu::flatten]] auto run_with_fused_products(const Run& run) {
  return run();
}

template <class Run>
auto with_fastest_products(const Run& run) {
  return nuvo::has_fma() ? run_with_fused_products(run) : run();
}

// A start farther from 0 than this many of the series' largest magnitudes
// runs carried from the outset. Set before a bound judged the plain run (a
// value of the series taken from such a state keeps at most 37 of its 53
// bits); now it only picks the first rung: past it the carried run answers
// even where the plain run's bound would trust the plain doubles.
inline constexpr double kOffSeries = 0x1p16;

// Whether a recursion over a series (as it runs, in its frame) whose
// largest magnitude is `largest`, started at `starts`, starts off it.
inline bool starts_off_series(double largest, std::initializer_list<double> starts) {
  return std::ranges::any_of(starts, [largest](double start) { return std::fabs(start) > kOffSeries * largest; });
}

// Whether two doubles are the same, bit for bit. A recursion whose step
// leaves its state so repeats that step from then on: its variances settle.
inline bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The state whose double is `value` and whose carried error is `error`.
// Inline: a run's outputs take it a value at a time.
inline CarriedState carried_pair(double value, double error) {
  return CarriedState(value, true).plus(CarriedState(error, true));
}

// A bound on |plain - exact| from the carried value (a pair, or a carried
// state) and its bound: the gap between the double and the pair, formed
// exactly where they lie within a factor of 2 (and with room for its
// rounding elsewhere).
template <class Carried>
double plain_error(double plain, const Carried& carried, double carried_error) {
  return rounded_up(std::fabs((plain - carried.value()) - carried.error()) + carried_error, 4);
}

}  // namespace time_series
