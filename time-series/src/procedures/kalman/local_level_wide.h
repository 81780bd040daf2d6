#pragma once
// The local-level filter's recursion, and the smoother's, in the engine's
// multiprecision float, for the run the doubles do not answer: variances
// too far apart for them, which no power of two brings into the normal
// range together (a sum past the float range, or a variance below the
// normal range keeping only some of its digits), or a carried run whose
// bound does not hold its means. The multiprecision exponent range holds
// every sum; the outputs are the doubles nearest the exact recursion's,
// where the doubles hold them.
#include <expected>
#include <span>
#include <vector>

#include "procedures/kalman/wide_outputs.h"
#include "py/value.h"

namespace time_series {

// The checked inputs, as given (no frame).
struct LocalLevelInputs {
  std::span<const double> x;
  double q, r, m0, p0;
};

// The filter at `bits` bits: the estimates, then the last variance, the last
// gain and the log-likelihood, each rounded once to a double and decided by
// a bound on its distance from the exact recursion's (local_level_bound.h),
// the log-likelihood's 12 digits where not its double.
WideOutputs local_level_filter_wide(const LocalLevelInputs& in, long bits);

// The filter, then the smoother's backward recursion at `bits` bits: the
// smoothed means, then the first smoothed variance; each decided by a bound
// as the filter's.
WideOutputs local_level_smoother_wide(const LocalLevelInputs& in, long bits);

// The filter's outputs (smooth false) or the smoother's, from runs at 128
// bits and as many more as their bounds lack (wide_ladder.h); refused, with
// the sentence of the time bound, where a run would pass the work a request
// may take.
std::expected<std::vector<double>, nuvo::PyError> local_level_settled(const LocalLevelInputs& in, bool smooth);

}  // namespace time_series
