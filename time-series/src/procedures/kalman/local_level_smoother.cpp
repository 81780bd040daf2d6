#include "procedures/kalman/local_level_filter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/float_arith.h"
#include "procedures/kalman/carried_gain.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/kalman/local_level_bound.h"
#include "procedures/kalman/scalar_update.h"
#include "py/budget.h"

namespace time_series {

using namespace nuvo;

namespace {

// The smoother's route, its smoothed means back on the series' level, and
// its first smoothed variance.
struct Routed {
  Route route;
  std::vector<double> means;
  PyValue first_variance;
};

// The filtered variances again in pairs beside a plain run's, each kept as
// a carried run keeps it (its rest to the plain one, `rests`), and the
// largest relative bound on them.
double carried_variances(const LocalLevelRun& run, std::vector<double>& rests) {
  rests.reserve(run.variances.size());
  CompensatedPair p(run.p0);
  CarriedVariancesBound bound;
  for (const double plain : run.variances) {
    CarriedGain K{};
    p = carried_variance_step(p, run.q, run.r, K);
    bound.step(1.0 - K.gain.value, K.gain.value, run.r, K.kept);
    rests.push_back(p.rest_to(plain));
  }
  return bound.largest();
}

// A relative bound on every plain variance of a carried run: the largest
// gap to the carried ones, and those ones' bound (a 0 is exactly 0 beside a
// carried 0).
double plain_variances_error(const LocalLevelRun& run) {
  double largest = 0.0;
  for (std::size_t t = 0; t < run.variances.size(); ++t) {
    const double P = run.variances[t];
    const double gap = std::fabs(run.variance_errors[t]);
    largest = std::max(largest, P == 0.0 ? (gap == 0.0 ? 0.0 : kInfinity) : gap / P);
  }
  return (largest + run.variance_error) * (1.0 + 2.0 * kDoubleRounding);
}

// The first smoothed variance the outputs take, and the rung that answers
// it: the pass's (`plain`, `error` off) where its bound trusts it on its
// own value; else the one carried (CarriedSmoothedVariance) from the
// filter's variances carried (the carried run's, or taken again in pairs
// beside a plain run's), held_by_pair; none where neither is trusted.
std::optional<std::pair<double, Route>> first_variance_held(const LocalLevelRun& run, double plain, double error) {
  const Route pass = run.carried ? Route::kPair : Route::kPlain;
  if (trusted_on_own_value(plain, error)) return std::pair{plain, pass};
  std::vector<double> taken_again;
  const double relative = run.carried ? run.variance_error : carried_variances(run, taken_again);
  const std::vector<double>& rests = run.carried ? run.variance_errors : taken_again;
  const std::size_t n = run.variances.size();
  CarriedSmoothedVariance variance(run.variances[n - 1], rests[n - 1], relative);
  for (std::size_t t = n - 1; t-- > 0;) {
    const double P = run.variances[t];
    const CarriedGain C =
        P + run.q > 0.0 ? carried_gain(CompensatedPair(P, rests[t]), run.q) : CarriedGain{{0.0, 0.0}, true};
    variance.step(P, rests[t], relative, C, run.q);
  }
  const std::optional<double> held = held_by_pair(plain, variance.value(), variance.error());
  if (!held) return std::nullopt;
  return std::pair{*held, same_bits(*held, plain) ? pass : Route::kPair};
}

// The backward recursion over the filtered run: the smoothed means, as the
// filter's means are held (carried where the run is), and the first
// smoothed variance, the one the outputs take (the recursion keeps only the
// next). A pass gives up (none) where its bound (local_level_bound.h),
// taken as it goes, does not trust a mean on its own value, or where
// neither its first variance nor the one carried is trusted.
template <bool carried>
std::expected<std::optional<Routed>, PyError> smoothed_steps(const LocalLevelRun& run) {
  const std::size_t n = run.means.size();
  // Copies of the filtered means, each overwritten by its smoothed one once
  // read, from the end; the last entries stay the filtered ones. A plain
  // pass carries no errors.
  std::vector<double> means = run.means;
  std::vector<double> errors = carried ? run.errors : std::vector<double>{};
  const auto held = [&means, &errors](std::size_t t) {
    return carried ? carried_pair(means[t], errors[t]) : CarriedState(means[t], false);
  };
  CarriedState next = held(n - 1);
  double variance = run.variances[n - 1];
  SmoothedVarianceBound variance_bound(variance, carried ? plain_variances_error(run) : run.variance_error);
  const double q = run.q;
  const double level_in_frame = unit_into(run.frame.level, run.frame);
  // A carried pass's bound, from the last filtered mean's backwards: the
  // plain map's, with the carried gains' errors against the exact ones
  // (carried_gain_error, from the filter's largest relative variance bound)
  // and the pairs' roundings.
  double carried_error = run.mean_errors.back();
  SmootherBound plain_bound(run.mean_errors.back(), run.variance_error);
  for (std::size_t t = n - 1; t-- > 0;) {
    const double P_t = run.variances[t];
    const double predicted = P_t + q;
    // With q = 0 and p0 = 0 nothing was uncertain: the smoother keeps the filtered values.
    const bool positive = 0.0 < predicted;
    const double C = positive ? P_t / predicted : 0.0;
    // The runtime's counted steps: the prediction, the comparison and the
    // gain; the mean's three; the variance's four.
    NUVO_CHECK(charge_steps(positive ? 10 : 9));
    // A carried pass takes C from the filter's variances as carried, where
    // the filter carried them.
    const CarriedGain carried_C = carried && positive ? carried_gain(CompensatedPair(P_t, run.variance_errors[t]), q)
                                                      : CarriedGain{{C, 0.0}, true};
    const FactorPair gain = about(C, carried_C.gain);
    const CarriedState m = held(t);
    const CarriedState gap = next.minus(m);
    const CarriedState after = next;
    // m + C (next - m) with C = P / (P + q): the filter's correction
    // (posterior_mean) with next as the measurement and q as its noise.
    next = posterior_mean<CarriedState, !carried>(m, next, gap, gain, q, predicted);
    means[t] = next.value();
    const double g = gap.value();
    if constexpr (carried) {
      errors[t] = next.error();
      carried_error = carried_correction_error(run.mean_errors[t], carried_error, gain,
                                               carried_gain_error(1.0 - C, run.variance_error, carried_C.kept),
                                               positive ? q / predicted : 0.0, m.value(), after.value(), g,
                                               next.value(), std::isfinite(g) && cancels_near_one(C, g, after.value()));
    } else if (!positive && run.variance_error < 1.0) {
      // A filtered variance of 0 within a relative bound below 1 is exactly
      // 0: the smoothed mean is the filtered one, unrounded, and the bound
      // starts again from the filter's.
      plain_bound = SmootherBound(run.mean_errors[t], run.variance_error);
    } else {
      plain_bound.step(C, 0.0, g, next.value(), run.mean_errors[t], false);
    }
    if (!trusted_on_own_value(next.value() + level_in_frame, carried ? carried_error : plain_bound.error()))
      return std::nullopt;
    const double CC = C * C;
    const double d = variance - predicted;
    const double V = P_t + CC * d;
    variance_bound.step(q, predicted, C, CC, d, V, variance);
    variance = V;
  }
  const auto first_variance = first_variance_held(run, variance, variance_bound.error());
  if (!first_variance) return std::nullopt;
  // Back on the series' level: the recursion ran in the filter's frame.
  for (std::size_t t = 0; t < n; ++t) means[t] = held(t).on_level_back(run.frame);
  return Routed{first_variance->second, std::move(means),
                variance_back(make_float(first_variance->first), run.frame, run.spread)};
}

// The multiprecision run's.
std::expected<Routed, PyError> settled_route(const LocalLevelInputs& inputs) {
  NUVO_TRY(settled, local_level_settled(inputs, true));
  const double first_variance = settled.back();
  settled.pop_back();
  return Routed{Route::kWide, std::move(settled), make_float(first_variance)};
}

// The first rung whose bounds trust the filter and its pass (Route): the
// plain filter and pass; where the plain pass's bound does not trust a
// smoothed mean, the filter carried and its pass, counted alone; where the
// carried pass's does not, the multiprecision run.
std::expected<Routed, PyError> first_route_held(const PyValue& x, const PyValue& q, const PyValue& r, const PyValue& m0,
                                                const PyValue& p0) {
  const std::uint64_t counted = budget_counter();
  for (const bool carried_first : {false, true}) {
    work_budget.counter = counted;
    NUVO_TRY(outcome, local_level_filter(x, q, r, m0, p0, true, carried_first));
    if (!outcome.run) return settled_route(outcome.inputs);
    const LocalLevelRun& run = *outcome.run;
    NUVO_TRY(pass, run.carried ? with_fastest_products([&] { return smoothed_steps<true>(run); })
                               : smoothed_steps<false>(run));
    if (pass) return std::move(*pass);
    if (run.carried) return settled_route(outcome.inputs);
  }
  std::unreachable();
}

}  // namespace

std::expected<Route, PyError> local_level_smoother_route(const PyValue& x, const PyValue& q, const PyValue& r,
                                                         const PyValue& m0, const PyValue& p0) {
  NUVO_TRY(routed, first_route_held(x, q, r, m0, p0));
  return routed.route;
}

PyResult rts_smoother_local_level(PyValue x, PyValue q, PyValue r, PyValue m0, PyValue p0) {
  NUVO_TRY(routed, first_route_held(x, q, r, m0, p0));
  const double first = routed.means.front();
  return outputs({{"smoothed", make_float_list(std::move(routed.means))},
                  {"first", make_float(first)},
                  {"first_variance", std::move(routed.first_variance)}});
}

}  // namespace time_series
