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
#include <cmath>
#include <initializer_list>
#include <span>

#include "num/error_free.h"
#include "procedures/series_frame.h"

namespace time_series {

// How a carried state forms a product with its error: Dekker's split, which
// any build runs, or the same pair by a fused multiply-add, for code built
// for that instruction.
struct SplitProduct {
  [[gnu::always_inline]] static nuvo::Rounded<> of(double a, double b) { return nuvo::two_product(a, b); }
};
struct FusedProduct {
  [[gnu::always_inline]] static nuvo::Rounded<> of(double a, double b) { return nuvo::fused_two_product(a, b); }
};

template <class Product>
class BasicCarriedState {
 public:
  // An exact value; `carry` says whether the state keeps its rounding errors.
  BasicCarriedState(double value, bool carry) : high_(value), low_(0.0), carry_(carry) {}

  // A value on the series' level moved into `frame`, (v - level) *
  // 2^-exponent, where v scales into the frame's unit exactly: held exactly
  // by the pair, which carries where the shift rounds in one double, or
  // where `carry` says so.
  static BasicCarriedState on_level_into(double v, SeriesFrame frame, bool carry);

  // The double nearest the state.
  double value() const { return high_; }

  // this + other, this - other, and k * this: each one rounding of the plain
  // arithmetic, or exact to about twice the digits where either carries.
  // Inline: the recursions call them a few times a step.
  [[gnu::always_inline]] BasicCarriedState plus(const BasicCarriedState& other) const {
    const bool carry = carry_ || other.carry_;
    if (!carry) return {high_ + other.high_, 0.0, false};
    const nuvo::Rounded sum = nuvo::two_sum(high_, other.high_);
    return normalised(sum.value, sum.error + (low_ + other.low_), true);
  }
  [[gnu::always_inline]] BasicCarriedState minus(const BasicCarriedState& other) const {
    return plus(BasicCarriedState(-other.high_, -other.low_, other.carry_));
  }
  [[gnu::always_inline]] BasicCarriedState times(double k) const {
    if (!carry_) return {k * high_, 0.0, false};
    const nuvo::Rounded product = Product::of(k, high_);
    return normalised(product.value, product.error + k * low_, true);
  }

  // The state, a value on the series' level computed in `frame`, back in
  // the series' unit and plus its level, rounded once.
  double on_level_back(SeriesFrame frame) const;

 private:
  BasicCarriedState(double high, double low, bool carry) : high_(high), low_(low), carry_(carry) {}
  [[gnu::always_inline]] static BasicCarriedState normalised(double sum, double error, bool carry) {
    const double high = sum + error;
    // Past the float range the error means nothing: the state is the plain
    // one (high is not finite wherever sum is not).
    if (!std::isfinite(high)) [[unlikely]]
      return {std::isfinite(sum) ? high : sum, 0.0, carry};
    return {high, error - (high - sum), carry};
  }

  double high_;
  double low_;  // the error: the state is high_ + low_, |low_| at most half high_'s last place
  bool carry_;
};

using CarriedState = BasicCarriedState<SplitProduct>;

// `run.template operator()<Product>()` with the products a fused multiply-add
// gives where the processor has the instruction: the same bits in fewer
// steps. The run and all it calls are built into this one function for it.
template <class Run>
[[gnu::target("fma"), gnu::flatten]] auto run_with_fused_products(const Run& run) {
  return run.template operator()<FusedProduct>();
}

template <class Run>
auto with_fastest_products(const Run& run) {
  return nuvo::has_fma() ? run_with_fused_products(run) : run.template operator()<SplitProduct>();
}

// Whether a recursion over `series` (as it runs, in its frame) started at
// `starts` must carry its rounding errors: when a start lies more than 2^16
// times the series' largest magnitude from 0, the state's last place can
// pass the updates the series gives it.
bool starts_off_series(std::span<const double> series, std::initializer_list<double> starts);

}  // namespace time_series
