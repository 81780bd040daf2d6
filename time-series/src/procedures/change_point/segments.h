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

// Whether a candidate's cost failed by passing the float range: a square of
// a deviation from a rounded mean of huge values can overflow. Such a cost is
// beyond every float, so a search passes the candidate over as never the
// least rather than fail.
bool beyond_float_range(const nuvo::PyResult& cost);

}  // namespace time_series
