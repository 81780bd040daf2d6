#pragma once
// What the change-point searches share: the series in the frame where every
// segment cost keeps its digits, the mean of one segment x[a:b] and its cost
// computed afresh from the segment's own values.
#include <vector>

#include "procedures/framed_series.h"
#include "py/value.h"

namespace time_series {

// The searches run on the series in its frame (framed_series.h), where
// every segment cost is accurate and finite, and find the candidates of the
// exact scaling; costs go back by the square of the unit.

// The mean of a list of floats: series_mean, and where the sum passes the
// float range, the mean (which lies among the values) taken apart.
nuvo::PyResult mean_in_range(const nuvo::PyValue& x);

// mean_in_range(x[a:b]); a and b are runtime ints.
nuvo::PyResult slice_mean(const nuvo::PyValue& x, const nuvo::PyValue& a, const nuvo::PyValue& b);

// segment_cost(x[a:b]): 0.0 for an empty slice, else its sum of squared
// deviations from its own mean.
nuvo::PyResult slice_cost(const nuvo::PyValue& x, const nuvo::PyValue& a, const nuvo::PyValue& b);

}  // namespace time_series
