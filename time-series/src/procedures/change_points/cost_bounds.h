#pragma once
// Segment costs of the change-point searches on a plain array of doubles:
// the exact cost, the same double as segment_cost of the slice, and cheap
// ranges that are proven to hold it, so that a search computes exactly only
// the candidates whose range can reach the least cost.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "py/value.h"

namespace time_series {

// Doubles low <= high around an exactly computed cost.
struct CostRange {
  double low;
  double high;
};

// The range of a + b for costs a and b in their ranges: rounding to nearest
// is monotone, so the rounded sums of the ends bound the rounded sum.
inline CostRange add_ranges(CostRange a, CostRange b) { return {a.low + b.low, a.high + b.high}; }

// The functions below take values of at most 2^480 in magnitude, in series
// of at most 2^24 values: deviations stay below 2^481, squares below 2^962
// and sums of squares below 2^986, so no cost can fail or become infinite. A
// series in its frame (series_frame.h) has values below 2^400.

// segment_cost of a non-empty slice: (v - mean) ** 2 with the runtime's
// power for every v, summed exactly; mean = fsum(segment) / len(segment).
// The cost does not depend on the order of the values.
double exact_segment_cost(std::span<const double> segment);

// The ranges of a run of costs, their lower and upper ends apart so that
// loops over them run in vector lanes.
struct CostRanges {
  std::vector<double> low;
  std::vector<double> high;
  CostRange at(std::size_t k) const { return {low[k], high[k]}; }
};

// Ranges holding exact_segment_cost(values[0:L]) for every L = 1, ...,
// values.size(), at L - 1 of `ranges` (resized to values.size()): one pass
// of running sums and one of bounds, a few operations per length. A run of
// values equal to the first gets its exact cost as a range of one double.
void prefix_cost_ranges(std::span<const double> values, CostRanges& ranges);

// The same ranges, far narrower on long runs, from compensated running sums:
// their width is a few units in the last place of the sum of squares about
// the first value and 2^-41 of the cost, where prefix_cost_ranges' grows with
// the length. Some four times the work per length: for the heads and tails
// of a series, computed once, rather than for every row of a search.
void narrow_prefix_cost_ranges(std::span<const double> values, CostRanges& ranges);

// The narrow ranges of the tails: exact_segment_cost(values[k:]) at k, for
// k = 0, ..., values.size() - 1 (the cost does not depend on the order, so
// each tail is swept from the last value back).
void narrow_suffix_cost_ranges(std::span<const double> values, CostRanges& ranges);

// A search whose ranges leave `undecided` candidates to compute exactly, each
// over `length` values, refused when that is more than 7.5e8 values (about
// 12 ns each on a busy machine, some 9 s for each of the body's two runs):
// "<what> is <undecided>; with <length> values in the series this
// computation accepts at most ...".
std::expected<void, nuvo::PyError> check_exact_work(std::string_view what, std::size_t undecided,
                                                    std::int64_t length);

// The least of a non-empty run of doubles (none of them NaN).
double least(std::span<const double> values);

}  // namespace time_series
