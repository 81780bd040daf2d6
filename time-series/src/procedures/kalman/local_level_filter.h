#pragma once
// The Kalman filter of the random-walk (local-level) model x_t = x_{t-1} + w_t,
// z_t = x_t + v_t over a whole series of measurements, shared by the filter
// procedure and the smoother; and the filter's steady state.
#include <expected>
#include <optional>
#include <vector>

#include "procedures/kalman/local_level_wide.h"
#include "procedures/recursion_ladder.h"
#include "procedures/series_frame.h"
#include "py/value.h"

namespace time_series {

// What one run of the filter leaves: the filtered means and variances (of
// a run the smoother does not take, the last variance alone), the
// log-likelihood (not rounded, of the series as given), the last gain, and
// q, r and p0 as checked; all but the log-likelihood in `frame`
// (kalman_frame.h), the variances (q, r and p0 too) in their own unit
// `spread` besides. A `carried` run (carried_state.h) is held by a bound of
// its own. For the filter alone the means are its estimates, back on the
// series' level.
struct LocalLevelRun {
  std::vector<double> means;
  std::vector<double> errors;           // the smoother's, of a carried run
  std::vector<double> variance_errors;  // the smoother's, of a carried run
  std::vector<double> variances;
  double log_likelihood = 0.0, gain = 0.0, q = 0.0, r = 0.0, p0 = 0.0;
  SeriesFrame frame, spread;
  // Each mean's bound (in the frame) where asked for; the largest relative
  // bound on the variances.
  std::vector<double> mean_errors;
  double variance_error = 0.0;
  bool carried = false;
};

// The request as checked: the measurements, held for the inputs of a
// multiprecision run (local_level_wide.h), which read them where they lie;
// and the run in doubles that answers it (none where they do not).
struct LocalLevelFiltered {
  nuvo::PyValue measurements;
  LocalLevelInputs inputs;
  std::optional<LocalLevelRun> run;
};

// Checks x (finite, at least one), q, r > 0, m0, p0, then q and p0 not
// negative, and runs the filter from (m0, p0); `for_smoother` keeps what the
// smoother takes besides; `carried_first` skips the plain rung, for a
// smoother whose plain pass its bound does not hold.
std::expected<LocalLevelFiltered, nuvo::PyError> local_level_filter(const nuvo::PyValue& x, const nuvo::PyValue& q,
                                                                    const nuvo::PyValue& r, const nuvo::PyValue& m0,
                                                                    const nuvo::PyValue& p0, bool for_smoother = false,
                                                                    bool carried_first = false);

// The rung (Route) that answers kalman_filter_local_level's request, the
// first whose bound holds every output within 1e-12 of its own value, or
// the filter's refusal.
std::expected<Route, nuvo::PyError> local_level_filter_route(const nuvo::PyValue& x, const nuvo::PyValue& q,
                                                             const nuvo::PyValue& r, const nuvo::PyValue& m0,
                                                             const nuvo::PyValue& p0);

// {estimate, variance, gain, estimates, log_likelihood}: the last filtered
// estimate, its variance and gain, all estimates, and the log-likelihood to
// 12 significant digits.
nuvo::PyResult kalman_filter_local_level(nuvo::PyValue x, nuvo::PyValue q, nuvo::PyValue r, nuvo::PyValue m0,
                                         nuvo::PyValue p0);

// The Rauch-Tung-Striebel smoother: the filter forward over all
// measurements, then the backward recursion, so that every estimate uses
// every measurement. {smoothed, first, first_variance}: the smoothed
// estimates oldest first, and the smoothed estimate and variance at the
// first measurement. Refuses what the filter refuses, in its words.
nuvo::PyResult rts_smoother_local_level(nuvo::PyValue x, nuvo::PyValue q, nuvo::PyValue r, nuvo::PyValue m0,
                                        nuvo::PyValue p0);

// The route rts_smoother_local_level takes for the request, or the
// filter's refusal.
std::expected<Route, nuvo::PyError> local_level_smoother_route(const nuvo::PyValue& x, const nuvo::PyValue& q,
                                                               const nuvo::PyValue& r, const nuvo::PyValue& m0,
                                                               const nuvo::PyValue& p0);

// The limit of the filter after many measurements, in closed form from the
// positive root of the scalar Riccati equation. {gain, prior_variance,
// posterior_variance} for q > 0 and r > 0: P- = (q + sqrt(q^2 + 4 q r)) / 2,
// K = P- / (P- + r), (1 - K) P- (K r for a gain near 1, scalar_update.h), in
// doubles; where an output of that arithmetic lies farther than
// kTrustedError from the root in wide arithmetic, as where q and r lie too
// far apart to share a frame, the wide root's answers. Refused only where
// P- passes the float range.
nuvo::PyResult kalman_steady_state_gain(nuvo::PyValue q, nuvo::PyValue r);

}  // namespace time_series
