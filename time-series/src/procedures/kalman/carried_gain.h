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

using VariancePair = CompensatedPair<SplitProduct>;

// A factor as a double and its error.
struct FactorPair {
  double value, error;
};

// The gain prior / (prior + r) and its complement r / (prior + r), each as
// a double and its error. The complement is formed on its own: taken from
// the gain's error it would keep only the digits of that error, and where
// the gain is near 1 the mean's correction multiplies it by a far innovation.
struct CarriedGain {
  FactorPair gain, complement;
};

// An error is 0 where its remainder cannot be formed exactly (a product past
// Dekker's exact range).
inline CarriedGain carried_gain(const VariancePair& prior, double r) {
  const VariancePair S = prior.plus(VariancePair(r));
  const double K = prior.value() / S.value();
  const double c = r / S.value();
  if (std::fabs(S.value()) > nuvo::kSplitLimit) return {{K, 0.0}, {c, 0.0}};
  // numerator - q S for the quotient q of numerator / S: the doubles'
  // difference is exact (q S lies within a factor of 2 of the numerator,
  // Sterbenz), and so is the subtraction of Dekker's error, the remainder of
  // a correctly rounded division being a double.
  const auto error_of = [&S](double quotient, double numerator, double numerator_error) {
    const nuvo::Rounded<> q_S = nuvo::two_product(quotient, S.value());
    if (std::fabs(q_S.value) < nuvo::kExactProductFloor) return 0.0;
    const double remainder = ((numerator - q_S.value) - q_S.error) + (numerator_error - quotient * S.error());
    const double error = remainder / S.value();
    return std::isfinite(error) ? error : 0.0;
  };
  return {{K, error_of(K, prior.value(), prior.error())}, {c, error_of(c, r, 0.0)}};
}

// The same factor as the double `plain` (which a plain run takes) and the
// rest: plain must lie within a factor of 2 of the carried value.
inline FactorPair about(double plain, FactorPair carried) {
  return {plain, (carried.value - plain) + carried.error};
}

// The variance after the update from `prior`: K r, which is (1 - K) prior
// without the cancellation; or, for a gain below the normal range, the
// prior itself: K r keeps none of its digits there (nothing, where K
// underflows to 0), and K prior lies far below the pair's last place.
inline VariancePair carried_posterior_variance(const VariancePair& prior, FactorPair gain, double r) {
  if (std::fabs(gain.value) < std::numeric_limits<double>::min()) return prior;
  return VariancePair(gain.value, gain.error).times(r);
}

}  // namespace time_series
