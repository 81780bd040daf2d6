#pragma once
// The local-level filter's recursion, and the smoother's, in the engine's
// multiprecision float, for the run the doubles do not answer: variances
// too far apart for them, which no power of two brings into the normal
// range together (a sum past the float range, or a variance below the
// normal range keeping only some of its digits), or a carried run whose
// bound does not hold its means. The multiprecision exponent range holds
// every sum; each output is its run's value rounded once to a double, with
// the run's bound on its distance from the exact recursion's
// (local_level_bound.h), trusted on its own value (recursion_ladder.h).
#include <expected>
#include <span>
#include <vector>

#include "procedures/recursion_ladder.h"
#include "py/value.h"

namespace time_series {

// What the local-level procedures' sentences call their list x.
inline constexpr char kMeasurements[] = "the measurements";

// The checked inputs, as given (no frame).
struct LocalLevelInputs {
  std::span<const double> x;
  double q, r, m0, p0;
};

// The local-level filter and smoother as the recursion is written, in
// doubles on the inputs as given: P- = P + q, K = P- / (P- + r),
// m + K (z - m), (1 - K) P-; then C = P / (P + q), m + C (next - m)
// backwards: what a multiprecision run's means, and the route rows
// (tests/local_level_routes_test.cpp), hold every answer to be no farther
// from the exact value than.
struct LocalLevelRecursion {
  std::vector<double> means, variances;
};
LocalLevelRecursion local_level_recursion(const LocalLevelInputs& in);
std::vector<double> local_level_recursion_smoothed(const LocalLevelInputs& in);

// The filter at `bits` bits: the estimates, then the last variance, the last
// gain and the log-likelihood (trusted within a tenth of the tolerance, as
// it is written to 12 digits).
WideRun local_level_filter_wide(const LocalLevelInputs& in, long bits);

// The filter, then the smoother's backward recursion at `bits` bits: the
// smoothed means, then the first smoothed variance.
WideRun local_level_smoother_wide(const LocalLevelInputs& in, long bits);

// The filter's outputs (smooth false) or the smoother's, from a run at 128
// bits (the smoother's at the span of the measurements' and the start's
// magnitudes and 64 bits more), and as many more as its bounds lack
// (recursion_ladder.h); refused, with the sentence of the time or memory bound,
// where a run would pass what a request may take: from the first run's
// bits, the count the data need at once.
std::expected<std::vector<double>, nuvo::PyError> local_level_settled(const LocalLevelInputs& in, bool smooth);

}  // namespace time_series
