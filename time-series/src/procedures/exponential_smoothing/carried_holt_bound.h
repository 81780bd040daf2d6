#pragma once
// The error bound of Holt's recursion run on a wider state (holt_core.cpp),
// fed a step's magnitudes.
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

}  // namespace time_series
