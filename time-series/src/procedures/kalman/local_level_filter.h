#pragma once
// The Kalman filter of the random-walk (local-level) model x_t = x_{t-1} + w_t,
// z_t = x_t + v_t over a whole series of measurements, shared by the filter
// procedure and the smoother.
#include <expected>
#include <span>
#include <vector>

#include "procedures/carried_state.h"
#include "procedures/series_frame.h"
#include "py/value.h"

namespace time_series {

// What one run of the filter leaves: the filtered means and variances, one
// per measurement, the Gaussian log-likelihood of the one-step prediction
// errors (a running sum, not rounded), the gain of the last step and the
// process variance q as checked; all of them for the series in `frame`
// (kalman_frame.h), which the outputs put back. A run from a guess far off
// the series carries its means' rounding errors (carried_state.h).
struct LocalLevelRun {
  std::vector<CarriedState> means;
  nuvo::PyValue variances, log_likelihood, gain, q;
  SeriesFrame frame;
};

// Checks x (finite, at least one), q, r > 0, m0, p0, then q and p0 not
// negative; predicts and updates at every measurement, the first predicted
// from (m0, p0).
std::expected<LocalLevelRun, nuvo::PyError> local_level_filter(const nuvo::PyValue& x, const nuvo::PyValue& q,
                                                               const nuvo::PyValue& r, const nuvo::PyValue& m0,
                                                               const nuvo::PyValue& p0);

// The filtered means as values on the series' level, back from `frame`.
nuvo::PyValue means_back(std::span<const CarriedState> means, SeriesFrame frame);

// {estimate, variance, gain, estimates, log_likelihood}: the last filtered
// estimate, its variance and gain, all estimates, and the log-likelihood to
// 12 significant digits.
nuvo::PyResult kalman_filter_local_level(nuvo::PyValue x, nuvo::PyValue q, nuvo::PyValue r, nuvo::PyValue m0,
                                         nuvo::PyValue p0);

}  // namespace time_series
