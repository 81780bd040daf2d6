#pragma once
// Error bounds for Holt's recursion run on a wider state (holt_core.cpp),
// fed a step's magnitudes. Two forms of one bound: step by step, and from the
// largest magnitudes alone, a few comparisons a step, which is never below
// the first.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "procedures/exponential_smoothing/rounding_bound.h"
#include "procedures/trust_limits.h"

namespace time_series {

// The magnitudes one step of the wider recursion rounds: the residual, the
// old state's with the value (size), the increments and the new state.
struct CarriedHoltStep {
  double e, size, increment, level, damped, trend_increment, trend;
};

// The parameters and the rounding of one operation on the wider state:
// `relative`, and `underflow` absolute.
struct CarriedHoltRounding {
  double alpha, beta, phi, relative, underflow;
};

// The bound step by step: each step's local errors through the error map.
class StepwiseHoltBound {
 public:
  explicit StepwiseHoltBound(const CarriedHoltRounding& r) : r_(r), holt_(r.alpha, r.beta, r.phi) {}

  // A result it does not trust is not worth a second run.
  static constexpr bool kLoosened = false;

  void step(const CarriedHoltStep& s) {
    squares_.add(s.e, holt_.level_error() + r_.phi * holt_.trend_error() + 2.0 * r_.relative * s.size + r_.underflow);
    const double level_local =
        2.0 * r_.relative * (s.size + 2.0 * std::fabs(s.increment) + std::fabs(s.level)) + 4.0 * r_.underflow;
    const double trend_local =
        r_.beta * level_local +
        2.0 * r_.relative * (std::fabs(s.damped) + 2.0 * std::fabs(s.trend_increment) + std::fabs(s.trend)) +
        2.0 * r_.underflow;
    holt_.step(level_local, trend_local);
  }

  const CarriedHoltRounding& rounding() const { return r_; }
  double level_error() const { return holt_.level_error(); }
  double trend_error() const { return holt_.trend_error(); }
  double squares_error(double sum, std::size_t count) const { return squares_.error(sum, count); }
  double squares_residuals_error() const { return squares_.residuals_error(); }

 private:
  CarriedHoltRounding r_;
  HoltBound holt_;
  SquaresBound squares_;
};

// The same bound with every step's local errors raised to the largest:
// sum_k eps_k c_(n-k) <= max eps * C with C = sum_(j = 1..n-1) j sigma^(j-1),
// at most 1 / (1 - sigma)^2 and at most n^2 / 2, the same at every step. The
// residuals' bound takes the state's at its largest, so the squares' spread
// is at most E (2 sum |e| + n E). The stepwise bound's own roundings stay
// within n 2^-52 of it: the factor 1 + 2^-20 covers them and those of C, so
// that this bound trusting a result means the stepwise one does too. Where it
// does not, the run is made again with that one.
class LargestStepHoltBound {
 public:
  explicit LargestStepHoltBound(const CarriedHoltRounding& r) : r_(r) {}

  // A result it does not trust may yet be trusted by the stepwise bound.
  static constexpr bool kLoosened = true;

  void step(const CarriedHoltStep& s) {
    largest_size_ = std::max(largest_size_, s.size);
    largest_level_rest_ = std::max(largest_level_rest_, 2.0 * std::fabs(s.increment) + std::fabs(s.level));
    largest_trend_terms_ = std::max(largest_trend_terms_, std::fabs(s.damped) + 2.0 * std::fabs(s.trend_increment) +
                                                              std::fabs(s.trend));
    residual_sum_ += std::fabs(s.e);
    ++count_;
  }

  const CarriedHoltRounding& rounding() const { return r_; }
  double level_error() const { return errors().level; }
  double trend_error() const { return errors().trend; }

  double squares_error(double sum, std::size_t count) const {
    const Errors largest = errors();
    const double e_error = kBoundRoom * (largest.level + r_.phi * largest.trend + 2.0 * r_.relative * largest_size_ +
                                     r_.underflow);
    const double n = static_cast<double>(count);
    const double spread = kBoundRoom * e_error * (2.0 * residual_sum_ + n * e_error);
    return kBoundRoom * ((1.0 + kDoubleRounding) * spread + 4.0 * kDoubleRounding * std::fabs(sum)) +
           (residual_sum_ == 0.0 ? 0.0 : n * kSubnormalSpacing);
  }

 private:
  struct Errors {
    double level, trend;
  };

  // The largest the stepwise bound reaches at any step.
  Errors errors() const {
    const double level_local = 2.0 * r_.relative * (largest_size_ + largest_level_rest_) + 4.0 * r_.underflow;
    const double trend_local = r_.beta * level_local + 2.0 * r_.relative * largest_trend_terms_ + 2.0 * r_.underflow;
    const double sigma = HoltBound::spectral_bound(r_.alpha, r_.beta, r_.phi);
    const double n = static_cast<double>(count_);
    const double triangle = n * n / 2.0;
    const double weights = sigma < 1.0 ? std::min(1.0 / ((1.0 - sigma) * (1.0 - sigma)), triangle) : triangle;
    return {kBoundRoom * (level_local + (2.0 * level_local + trend_local) * weights),
            kBoundRoom * (trend_local + (r_.alpha * r_.beta * level_local + 2.0 * trend_local) * weights)};
  }

  CarriedHoltRounding r_;
  double largest_size_ = 0.0;
  double largest_level_rest_ = 0.0;
  double largest_trend_terms_ = 0.0;
  double residual_sum_ = 0.0;
  std::size_t count_ = 0;
};

}  // namespace time_series
