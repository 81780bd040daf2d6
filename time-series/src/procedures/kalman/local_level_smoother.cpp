#include "procedures/kalman/local_level_smoother.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/float_arith.h"
#include "procedures/kalman/carried_gain.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/kalman/local_level_bound.h"
#include "procedures/kalman/local_level_filter.h"
#include "procedures/kalman/local_level_recursion.h"
#include "procedures/kalman/plain_or_carried.h"
#include "procedures/kalman/scalar_update.h"
#include "procedures/nearest_decisions.h"
#include "py/budget.h"

namespace time_series {

using namespace nuvo;

namespace {

// m + C * (x_next - m), or, where that cancels (scalar_update.h), x_next -
// (q / (P + q)) * (x_next - m), with C = P / (P + q), and gap = x_next - m;
// when the gap passes the float range the smoothed mean, which lies between
// m and x_next, is (1 - C) * m + C * x_next. C is the plain gain and its
// error against the exact recursion's, which a carried state carries.
template <class State>
[[gnu::always_inline]] inline State smoothed_mean(const State& m, FactorPair C, const State& x_next, const State& gap,
                                                  double q, double predicted) {
  if (!std::isfinite(gap.value())) return m.times(1.0 - C.value).plus(x_next.times(C.value));
  if (cancels_near_one(C.value, gap.value(), x_next.value())) {
    const FactorPair rest = complement_about(q / predicted, C);
    return x_next.minus(gap.times_pair(rest.value, rest.error));
  }
  return m.plus(gap.times_pair(C.value, C.error));
}

// The backward recursion over the filtered run: the smoothed means, as the
// filter's means are held (carried where the run is, or where `carry` says
// so), and the first smoothed variance, the one the outputs take (the
// recursion keeps only the next). A pass gives up (none) where its bound
// (local_level_bound.h) does not hold every mean within the tolerance: a
// plain one's taken after it, a carried one's as it goes.
struct Smoothed {
  std::vector<double> means;
  std::vector<double> errors;  // each carried mean's rounding error; empty for a plain pass
  std::vector<double> bounds;  // each carried mean's bound, in the frame; empty for a plain pass
  double first_variance = 0.0;
  // Whether a plain pass took another form than the recursion's (smoothed_mean).
  bool other_form = false;

  CarriedState mean(std::size_t t) const {
    return errors.empty() ? CarriedState(means[t], false) : carried_pair(means[t], errors[t]);
  }
};
template <bool carried, class Product, class Measurements>
std::expected<std::optional<Smoothed>, PyError> smoothed_steps(const LocalLevelRun& run, Measurements measurements) {
  using State = CarriedStateOf<Product>;
  const std::size_t n = run.means.size();
  const auto filtered = [&run](std::size_t t) {
    return carried ? carried_pair<Product>(run.means[t], run.carried ? run.errors[t] : 0.0) : State(run.mean(t));
  };
  // Copies, overwritten from the end; the last entries stay the filtered ones.
  Smoothed out{run.means, {}, {}, 0.0};
  if constexpr (carried) {
    out.errors = run.carried ? run.errors : std::vector<double>(n, 0.0);
    out.bounds.resize(n);
    out.bounds[n - 1] = run.mean_errors.back();
  }
  State next = filtered(n - 1);
  const std::span<const double> filtered_variances = float_view(run.variances);
  double variance = filtered_variances[n - 1];
  const double q = run.q;
  const double level_in_frame = unit_into(run.frame.level, run.frame);
  const double typical = run.typical;
  CarriedSmootherBound bound(run.mean_errors.back(), run.variance_error);
  // The carried gain of the variance taken last: settled variances repeat,
  // and their gain with them.
  double gain_variance = std::numeric_limits<double>::quiet_NaN();
  double gain_variance_error = 0.0;
  CarriedGain carried_C{};
  for (std::size_t t = n - 1; t-- > 0;) {
    const double P_t = filtered_variances[t];
    const double predicted = P_t + q;
    // With q = 0 and p0 = 0 nothing was uncertain: the smoother keeps the filtered values.
    const bool positive = 0.0 < predicted;
    const double C = positive ? P_t / predicted : 0.0;
    // The runtime's counted steps: the prediction, the comparison and the
    // gain; the mean's three; the variance's four.
    NUVO_CHECK(charge_steps(positive ? 10 : 9));
    // A carried pass takes C from the filter's variances as carried, where
    // the filter carried them.
    FactorPair gain{C, 0.0};
    bool kept = true;
    if (carried && positive) {
      const double variance_error = run.variance_errors.empty() ? 0.0 : run.variance_errors[t];
      if (!same_bits(P_t, gain_variance) || !same_bits(variance_error, gain_variance_error)) {
        carried_C = carried_gain(CompensatedPair<Product>(P_t, variance_error), q);
        gain_variance = P_t;
        gain_variance_error = variance_error;
      }
      gain = about(gain.value, carried_C.gain);
      kept = carried_C.kept;
    }
    const State m = filtered(t);
    const State gap = next.minus(m);
    const State after = next;
    next = smoothed_mean(m, gain, next, gap, q, predicted);
    out.means[t] = next.value();
    const double g = gap.value();
    if constexpr (carried) {
      out.errors[t] = next.error();
      bound.step({C, gain.error, kept, positive ? q / predicted : 0.0, m.value(), after.value(), g, next.value(),
                  run.mean_errors[t], std::isfinite(g) && cancels_near_one(C, g, after.value())});
      if (!carried_error_within_tolerance(bound.error(), next.value(), measurements[t], level_in_frame, typical) ||
          !keeps_own_digits(bound.error(), next.value() + level_in_frame, measurements.size()))
        return std::nullopt;
      out.bounds[t] = bound.error();
    } else {
      out.other_form = out.other_form || !std::isfinite(g) || cancels_near_one(C, g, after.value());
    }
    variance = P_t + C * C * (variance - predicted);
  }
  if (!carried && !plain_smoother_trusted(measurements, {run.means, run.mean_errors, float_view(run.variances),
                                                         out.means, q, level_in_frame, typical, run.variance_error}))
    return std::nullopt;
  out.first_variance = variance;
  return out;
}

// The pass over the filter's measurements, read in its frame; a carried one
// with the fastest products.
std::expected<std::optional<Smoothed>, PyError> smoothed_run(const LocalLevelRun& run, bool carry) {
  return over_series_in_frame(float_view(run.measurements), run.frame, [&](auto measurements) {
    if (!carry && !run.carried) return smoothed_steps<false, SplitProduct>(run, measurements);
    return with_fastest_products(
        [&]<class Product>() { return smoothed_steps<true, Product>(run, measurements); });
  });
}

// The smoothed means of a pass over the filter's `run`, back on the
// series' level (the recursion ran in the filter's frame).
std::vector<double> means_back(const Smoothed& smoothed, const LocalLevelRun& run) {
  std::vector<double> back(smoothed.means.size());
  for (std::size_t t = 0; t < back.size(); ++t) back[t] = smoothed.mean(t).on_level_back(run.frame);
  return back;
}

// The doubles each mean of a carried pass lies between (nearest_decisions.h),
// back on the series' level: one, its exact value's nearest, where its
// bound decides it.
std::vector<NearestBetween> between_means(const Smoothed& pass, const LocalLevelRun& run) {
  std::vector<NearestBetween> means(pass.means.size());
  for (std::size_t t = 0; t < means.size(); ++t)
    means[t] = between_on_level(pass.means[t], pass.errors[t], pass.bounds[t], run.frame);
  return means;
}

bool every_mean_decided(const std::vector<NearestBetween>& means) {
  return std::ranges::all_of(means, [](const NearestBetween& m) { return m.decided(); });
}

// The means where every one is decided: their nearest doubles.
std::vector<double> decided_values(const std::vector<NearestBetween>& means) {
  std::vector<double> values(means.size());
  for (std::size_t t = 0; t < values.size(); ++t) values[t] = means[t].below;
  return values;
}

// A route's `means` with each mean a carried pass decides (`betweens`; none
// where the carried rung gave up) in its place; none where the recursion's
// own doubles dispute an undecided one (NearestBetween::disputed_by), which
// only the multiprecision run settles.
std::optional<std::vector<double>> with_decided(std::vector<double> means, const std::vector<NearestBetween>& betweens,
                                                const LocalLevelInputs& inputs) {
  if (!betweens.empty() && every_mean_decided(betweens)) return decided_values(betweens);
  const std::vector<double> recursion = local_level_recursion_smoothed(inputs);
  for (std::size_t t = 0; t < means.size(); ++t) {
    const NearestBetween between = betweens.empty() ? NearestBetween::anywhere() : betweens[t];
    if (between.disputed_by(means[t], recursion[t])) return std::nullopt;
    if (between.decided()) means[t] = between.below;
  }
  return means;
}

// The carried rung beside a plain route's means (whose filter or pass took
// another form than the recursion's): the doubles the means of a carried
// filter and its pass lie between, or none where either gives up; their
// steps are not counted again.
std::vector<NearestBetween> carried_beside(const PyValue& x, const PyValue& q, const PyValue& r, const PyValue& m0,
                                           const PyValue& p0) {
  const std::uint64_t counted = budget_counter();
  std::vector<NearestBetween> betweens;
  const auto again = local_level_filter(x, q, r, m0, p0, true, FilterStart::kCarried);
  const LocalLevelRun* carried_run = again ? std::get_if<LocalLevelRun>(&*again) : nullptr;
  if (carried_run != nullptr) {
    const auto pass = smoothed_run(*carried_run, false);
    if (pass && *pass) betweens = between_means(**pass, *carried_run);
  }
  work_budget.counter = counted;
  return betweens;
}

// The smoother's route, its smoothed means and first variance.
struct Routed {
  LocalLevelRoute route;
  std::vector<double> means;
  PyValue first_variance;
};

// The multiprecision run's.
std::expected<Routed, PyError> settled_route(const LocalLevelForWideRun& request, LocalLevelRoute route) {
  NUVO_TRY(settled, local_level_settled(request.inputs(), true));
  const double first_variance = settled.back();
  settled.pop_back();
  return Routed{route, std::move(settled), make_float(first_variance)};
}

// A pass's over the filter's `run`, its means `back` on the series' level.
Routed passed_route(LocalLevelRoute route, std::vector<double> back, const Smoothed& pass, const LocalLevelRun& run) {
  return Routed{route, std::move(back), variance_back(make_float(pass.first_variance), run.frame, run.spread)};
}
Routed passed_route(LocalLevelRoute route, const Smoothed& pass, const LocalLevelRun& run) {
  return passed_route(route, means_back(pass, run), pass, run);
}

// The first route whose bound holds the smoothed means (LocalLevelRoute),
// the filter started as `start` says.
std::expected<Routed, PyError> first_route_held(const PyValue& x, const PyValue& q, const PyValue& r,
                                                const PyValue& m0, const PyValue& p0, FilterStart start) {
  const std::uint64_t counted = budget_counter();
  NUVO_TRY(outcome, local_level_filter(x, q, r, m0, p0, true, start));
  if (const auto* wide = std::get_if<LocalLevelForWideRun>(&outcome)) return settled_route(*wide, wide->route);
  const LocalLevelRun& run = std::get<LocalLevelRun>(outcome);
  // Carried where the filter's run is.
  NUVO_TRY(first, smoothed_run(run, false));
  const bool short_series = run.means.size() < kLongSeriesFrom;
  if (run.near_one_first) {
    // Carried first for its gains near one: each mean the pass decides, the
    // plain route's elsewhere, which counts the request's steps afresh.
    std::vector<NearestBetween> betweens;
    if (first) {
      betweens = between_means(*first, run);
      if (every_mean_decided(betweens))
        return passed_route(LocalLevelRoute::kCarried, decided_values(betweens), *first, run);
    }
    work_budget.counter = counted;
    NUVO_TRY(plain, first_route_held(x, q, r, m0, p0, FilterStart::kPlain));
    std::optional<std::vector<double>> means = with_decided(std::move(plain.means), betweens, run.given.inputs());
    if (!means) return settled_route(run.given, LocalLevelRoute::kWideBound);
    plain.means = std::move(*means);
    return plain;
  }
  if (first && !run.carried && (run.other_form || first->other_form) && short_series) {
    // Where the plain filter or its pass took another form than the
    // recursion's on a short series (below kLongSeriesFrom, where a pass
    // costs little beside the request), the plain means can land a unit
    // farther from the exact values than the recursion's own doubles: each
    // mean the carried rung decides beside them stands.
    std::optional<std::vector<double>> means =
        with_decided(means_back(*first, run), carried_beside(x, q, r, m0, p0), run.given.inputs());
    if (!means) return settled_route(run.given, LocalLevelRoute::kWideBound);
    return passed_route(LocalLevelRoute::kPlain, std::move(*means), *first, run);
  }
  if (first && run.carried && short_series) {
    // A carried pass's means, each rounded once, or its nearest double
    // where decided.
    std::optional<std::vector<double>> means =
        with_decided(means_back(*first, run), between_means(*first, run), run.given.inputs());
    if (!means) return settled_route(run.given, LocalLevelRoute::kWideBound);
    return passed_route(LocalLevelRoute::kCarried, std::move(*means), *first, run);
  }
  if (first) return passed_route(run.carried ? LocalLevelRoute::kCarried : LocalLevelRoute::kPlain, *first, run);
  if (!run.carried) {
    // Where the plain arithmetic loses the smoothed means, they are carried.
    NUVO_TRY(carried, smoothed_run(run, true));
    if (carried) return passed_route(LocalLevelRoute::kCarriedPass, *carried, run);
    // The plain filter's means keep errors of their own that no pass over
    // them undoes (a start far above means that end near zero): the filter
    // carried, then its pass.
    NUVO_TRY(again, local_level_filter(x, q, r, m0, p0, true, FilterStart::kCarried));
    if (const auto* wide = std::get_if<LocalLevelForWideRun>(&again)) return settled_route(*wide, wide->route);
    const LocalLevelRun& carried_run = std::get<LocalLevelRun>(again);
    NUVO_TRY(pass, smoothed_run(carried_run, false));
    if (pass) return passed_route(LocalLevelRoute::kCarriedAgain, *pass, carried_run);
  }
  // Where the carried pass's bound does not hold them either, the
  // multiprecision run gives them.
  return settled_route(run.given, LocalLevelRoute::kWideBound);
}

}  // namespace

std::expected<LocalLevelRoute, PyError> local_level_smoother_route(const PyValue& x, const PyValue& q,
                                                                   const PyValue& r, const PyValue& m0,
                                                                   const PyValue& p0) {
  NUVO_TRY(routed, first_route_held(x, q, r, m0, p0, FilterStart::kNearest));
  return routed.route;
}

PyResult rts_smoother_local_level(PyValue x, PyValue q, PyValue r, PyValue m0, PyValue p0) {
  NUVO_TRY(routed, first_route_held(x, q, r, m0, p0, FilterStart::kNearest));
  const double first = routed.means.front();
  return outputs({{"smoothed", make_float_list(std::move(routed.means))},
                  {"first", make_float(first)},
                  {"first_variance", std::move(routed.first_variance)}});
}

}  // namespace time_series
