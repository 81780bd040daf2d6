#pragma once
// The variance recursion of a scalar update carried to about twice the
// double's digits: the gain K = P / (P + r) and the variance after it, K r.
// A carried mean follows the exact recursion only as far as its gains do: a
// gain rounded to a double moves the correction of a large innovation by a
// unit in its last place, and so do the rounded variances it comes from.
// Inline: a carried run takes them at every step.
#include <cmath>
#include <limits>

#include "num/error_free.h"
#include "procedures/carried_state.h"

namespace time_series {

// A factor as a double and its error.
struct FactorPair {
  double value, error;
};

// prior / (prior + r), and whether its error is kept: it is 0 where the
// remainder prior - K S cannot be formed exactly (K S outside Dekker's
// exact range).
struct CarriedGain {
  FactorPair gain;
  bool kept;
};
inline CarriedGain carried_gain(const CompensatedPair& prior, double r) {
  const CompensatedPair S = prior.plus(CompensatedPair(r));
  const double K = prior.value() / S.value();
  const bool remainder_exact =
      std::fabs(K * S.value()) >= nuvo::kExactProductFloor && std::fabs(S.value()) <= nuvo::kSplitLimit;
  if (!remainder_exact) return {{K, 0.0}, false};
  const nuvo::Rounded<> K_S = nuvo::fused_two_product(K, S.value());
  // prior - K S: the doubles' difference is exact (K S lies within a factor
  // of 2 of prior, Sterbenz), and so is the subtraction of Dekker's error,
  // the remainder of a correctly rounded division being a double.
  const double remainder = ((prior.value() - K_S.value) - K_S.error) + (prior.error() - K * S.error());
  const double error = remainder / S.value();
  if (!std::isfinite(error)) return {{K, 0.0}, false};
  return {{K, error}, true};
}

// The same factor as the double `plain` (which a plain run takes) and the
// rest: plain must lie within a factor of 2 of the carried value.
inline FactorPair about(double plain, FactorPair carried) { return {plain, (carried.value - plain) + carried.error}; }

// The complement 1 - K as the double `plain` and the rest, for a gain past
// one half (1 - K is then exact).
inline FactorPair complement_about(double plain, FactorPair gain) {
  return {plain, ((1.0 - gain.value) - plain) - gain.error};
}

// The variance after the update from `prior`: K r, which is (1 - K) prior
// without the cancellation; or, for a gain below the normal range, the
// prior itself: K r keeps none of its digits there (nothing, where K
// underflows to 0), and K prior lies far below the pair's last place.
inline CompensatedPair carried_posterior_variance(const CompensatedPair& prior, FactorPair gain, double r) {
  if (std::fabs(gain.value) < std::numeric_limits<double>::min()) return prior;
  return CompensatedPair(gain.value, gain.error).times(r);
}

// One step of the variances carried from p: the prediction p + q, its gain
// (into `gain`) and the variance after it.
[[gnu::always_inline]] inline CompensatedPair carried_variance_step(const CompensatedPair& p, double q, double r,
                                                                   CarriedGain& gain) {
  const CompensatedPair prior = p.plus(CompensatedPair(q));
  gain = carried_gain(prior, r);
  return carried_posterior_variance(prior, gain.gain, r);
}

}  // namespace time_series
