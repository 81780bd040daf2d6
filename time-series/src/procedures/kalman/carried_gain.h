#pragma once
// The variance recursion of a scalar update carried to about twice the
// double's digits: the gain K = P / (P + r) and the variance after it, K r.
// A carried mean follows the exact recursion only as far as its gains do: a
// gain rounded to a double moves the correction of a large innovation by a
// unit in its last place, and so do the rounded variances it comes from.
#include "procedures/carried_state.h"

namespace time_series {

using VariancePair = CompensatedPair<SplitProduct>;

// A factor as a double and its error.
struct FactorPair {
  double value, error;
};

// prior / (prior + r); the error is 0 where the remainder prior - K S
// cannot be formed exactly (a product past Dekker's exact range).
FactorPair carried_gain(const VariancePair& prior, double r);

// The same factor as the double `plain` (which a plain run takes) and the
// rest: plain must lie within a factor of 2 of the carried value.
FactorPair about(double plain, FactorPair carried);

// The complement 1 - K as the double `plain` and the rest, for a gain past
// one half (1 - K is then exact).
FactorPair complement_about(double plain, FactorPair gain);

// The variance after the update, K r (which is (1 - K) prior without the
// cancellation).
VariancePair carried_posterior_variance(FactorPair gain, double r);

}  // namespace time_series
