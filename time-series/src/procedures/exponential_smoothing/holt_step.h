#pragma once
// One step of Holt's level and trend recursion, shared by the series runs
// (holt_core.cpp) and the single update (holt.cpp): the plain step on doubles,
// and from the level's increment on a wider state. A single update is the
// step with phi 1, whose products by phi are exact.
#include <utility>

#include "procedures/carried_state.h"

namespace time_series {

// The step's factors, (1 - alpha) and (1 - beta) * phi rounded once each as
// the plain step takes them. For alpha > 1/2, as wherever the wider step
// takes the complement, 1 - alpha is exact.
struct HoltFactors {
  double alpha, beta, phi, keep, trend_keep;

  HoltFactors(double alpha_, double beta_, double phi_)
      : alpha(alpha_), beta(beta_), phi(phi_), keep(1.0 - alpha_), trend_keep((1.0 - beta_) * phi_) {}
};

// The plain step, in doubles: L = alpha * y + (1 - alpha) * f and
// trend = beta * (L - level) + ((1 - beta) * phi) * trend, in the order the
// last bits depend on; each intermediate kept for the bounds.
struct PlainHoltStep {
  double damped, f, e, new_part, old_part, L, rise, trend_part, kept_trend, trend;
};

inline PlainHoltStep plain_holt_step(const HoltFactors& k, double level, double trend, double y) {
  PlainHoltStep s{};
  s.damped = k.phi * trend;
  s.f = level + s.damped;
  s.e = y - s.f;
  s.new_part = k.alpha * y;
  s.old_part = k.keep * s.f;
  s.L = s.new_part + s.old_part;
  s.rise = s.L - level;
  s.trend_part = k.beta * s.rise;
  s.kept_trend = k.trend_keep * trend;
  s.trend = s.trend_part + s.kept_trend;
  return s;
}

// The step on a wider State (a compensated pair, a wide real) from the
// level's increment: with e = y - f the exact step gives L = f + alpha e and
// trend = phi trend + beta alpha e, so the trend never takes the difference
// of two rounded levels. For alpha near one (kNearOne) the level is y - (1 -
// alpha) e, its form without the cancellation: with alpha 1 it is y itself,
// where f + e would keep of a y far below f only what the State's digits
// reach. Its product lies below alpha e, so a bound on the increment form's
// roundings holds for it too.
template <class State>
struct ExactHoltStep {
  State damped, f, e, increment, level, trend_increment, trend;
};

// `exact` makes a State of a double.
template <class State, class Exact>
ExactHoltStep<State> exact_holt_step(const HoltFactors& k, const State& level, const State& trend, double y,
                                     const Exact& exact) {
  // Undamped, the trend is its own damped part: no product to round.
  State damped = k.phi == 1.0 ? trend : trend.times(k.phi);
  State f = level.plus(damped);
  const State observed = exact(y);
  State e = observed.minus(f);
  State increment = e.times(k.alpha);
  State new_level = k.alpha > kNearOne ? observed.minus(e.times(k.keep)) : f.plus(increment);
  State trend_increment = increment.times(k.beta);
  State new_trend = damped.plus(trend_increment);
  return {std::move(damped), std::move(f), std::move(e), std::move(increment),
          std::move(new_level), std::move(trend_increment), std::move(new_trend)};
}

}  // namespace time_series
