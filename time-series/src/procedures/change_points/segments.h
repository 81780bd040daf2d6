#pragma once
// What the change-point searches share: the mean and the cost of one segment
// x[a:b], each computed afresh from the segment's own values, and the rule
// that keeps the best candidate of a search.
#include <expected>

#include "py/value.h"

namespace time_series {

// series_mean(x[a:b]); a and b are runtime ints.
nuvo::PyResult slice_mean(const nuvo::PyValue& x, const nuvo::PyValue& a, const nuvo::PyValue& b);

// segment_cost(x[a:b]): 0.0 for an empty slice, else its sum of squared
// deviations from its own mean.
nuvo::PyResult slice_cost(const nuvo::PyValue& x, const nuvo::PyValue& a, const nuvo::PyValue& b);

// Whether the cost c replaces the best so far: always when there is none
// (None), else only when strictly lower, so of equal costs the first found
// stays.
std::expected<bool, nuvo::PyError> improves(const nuvo::PyValue& c, const nuvo::PyValue& best);

// The least cost a search on runtime values found, or None when it passed
// over a candidate whose computed cost left the float range (a rounded mean
// of huge values can do that to a segment whose true cost is small) and what
// it found is above 0, the least any candidate can cost.
nuvo::PyValue least_or_none(nuvo::PyValue best_cost, bool passed_over);

// Whether a search passes over the candidate of this cost: its computation
// passed the float range (the sum of huge values, or the square of a
// deviation from their rounded mean, can overflow). Notes in `passed_over`
// that one was; the search answers only what least_or_none lets stand.
bool passes_over(const nuvo::PyResult& cost, bool& passed_over);

}  // namespace time_series
