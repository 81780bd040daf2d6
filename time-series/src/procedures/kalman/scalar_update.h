#pragma once
// The measurement update of a scalar state that the measurement observes
// directly (H = 1): the update alone, and the full step (predict, then
// update) of the random-walk model x_t = x_{t-1} + w_t, z_t = x_t + v_t;
// and the correction and variance rules the local-level runs share with it.
#include <cmath>
#include <cstdint>
#include <expected>

#include "procedures/carried_state.h"
#include "procedures/kalman/carried_gain.h"
#include "py/value.h"

namespace time_series {

// {mean, variance, gain} of the prior (m, p) updated by the measurement z with
// noise variance r; p and r must be positive.
nuvo::PyResult kalman_update(nuvo::PyValue m, nuvo::PyValue p, nuvo::PyValue z, nuvo::PyValue r);

// {mean, variance, gain, prior_variance} of one step from the estimate (m, p)
// with process variance q: p and q non-negative with p + q > 0, r positive.
nuvo::PyResult kalman_step(nuvo::PyValue m, nuvo::PyValue p, nuvo::PyValue z, nuvo::PyValue q, nuvo::PyValue r);

// Refuses a process variance q or an initial variance p below 0 (q
// compared first): "the variances must be non-negative".
std::expected<void, nuvo::PyError> check_variances_not_negative(const nuvo::PyValue& q, const nuvo::PyValue& p);

// The variance after an update with the gain K = prior / (prior + r):
// (1 - K) * prior with 1 - K formed first, or, for a gain past kNearOne
// (carried_state.h), K * r, the same quantity without the cancellation:
// 1 - K carries K's rounding, more the nearer K comes to 1 (a diffuse
// prior), 1e-10 of it for a prior 1e6 times the noise.
inline double filtered_variance(double K, double prior, double r) {
  return K > kNearOne ? K * r : (1.0 - K) * prior;
}

// Whether mean + gain * (target - mean) cancels: for a gain near 1 and an
// innovation more than 16 times the target (a far guess) the sum would lose
// more than 4 bits to the gain's rounding, and target - (1 - gain) *
// innovation keeps them. Elsewhere the two forms differ in rounding alone.
// Inline: the bounds call it at every step.
inline bool cancels_near_one(double gain, double innovation, double target) {
  return gain > kNearOne && std::fabs(innovation) > 16.0 * std::fabs(target);
}

// The runtime's counted steps of an update after its gain: the correction,
// two, or three where it takes the complement and four more for an
// innovation past the float range; and the filtered variance, two, or one
// for K r.
inline std::uint64_t correction_steps(double K, double v, double z) {
  return (cancels_near_one(K, v, z) ? 3 : 2) + (std::isfinite(v) ? 0 : 4) + (K > kNearOne ? 1 : 2);
}

// The mean corrected by the innovation v = z - mean with the gain K =
// prior / S: mean + K * v, or, where that cancels, z - (r / S) * v; when v
// passed the float range, (1 - K) * mean + K * z,
// which stays between mean and z. K is the plain gain and its error against
// the exact recursion's (carried_gain.h), which a carried state carries (0
// for a plain run). Charges nothing: for a state run beside the counted one.
// Inline: the filters take it at every step.
// `as_written` keeps mean + K * v where it cancels too: the plain local-level
// run, whose digits are the recursion's where its bound trusts them.
template <class State, bool as_written = false>
[[gnu::always_inline]] inline State posterior_mean(const State& mean, const State& z, const State& v, FactorPair K,
                                                   double r, double S) {
  if (!std::isfinite(v.value())) return mean.times(1.0 - K.value).plus(z.times(K.value));
  if (!as_written && cancels_near_one(K.value, v.value(), z.value())) {
    const FactorPair rest = complement_about(r / S, K);
    return z.minus(v.times_pair(rest.value, rest.error));
  }
  const State corrected = mean.plus(v.times_pair(K.value, K.error));
  if (std::isfinite(corrected.value())) return corrected;
  // The corrected mean lies between mean and z, but beside the top of the
  // range the sum of the two may round past it: formed at half the scale,
  // then doubled (both exact there).
  return mean.times(0.5).plus(v.times_pair(K.value, K.error).times(0.5)).times(2.0);
}

}  // namespace time_series
