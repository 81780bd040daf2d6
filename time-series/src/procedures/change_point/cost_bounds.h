#pragma once
// Segment costs of the change-point searches on a plain array of doubles:
// the exact cost, the same double as segment_cost of the slice, and a cheap
// range that is proven to hold it, so that a search computes exactly only the
// candidates whose range can reach the least cost.
#include <cstddef>
#include <span>

namespace time_series {

// Doubles low <= high around an exactly computed cost.
struct CostRange {
  double low;
  double high;
};

// The range of a + b for costs a and b in their ranges: rounding to nearest
// is monotone, so the rounded sums of the ends bound the rounded sum.
CostRange add_ranges(CostRange a, CostRange b);

// Whether every mean, deviation, square and sum of squares of every slice of
// `values` stays far from overflow, so that no cost can fail or become
// infinite: the domain of the functions below.
bool costs_stay_finite(std::span<const double> values);

// segment_cost of a non-empty slice: (v - mean) ** 2 with the runtime's
// power for every v, summed exactly; mean = fsum(segment) / len(segment).
double exact_segment_cost(std::span<const double> segment);

// A range that holds exact_segment_cost(segment) when `mean` is the
// segment's mean as exact_segment_cost computes it.
CostRange segment_cost_range(std::span<const double> segment, double mean);

}  // namespace time_series
