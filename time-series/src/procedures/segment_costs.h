#pragma once
// Costs of segments of a series: the sum of squared deviations from the
// segment's own mean, for the trend fits' total sum of squares and the
// change-point searches' candidate splits.
#include "py/value.h"

namespace time_series {

using nuvo::PyResult;
using nuvo::PyValue;

// fsum of (v - mean) ** 2 over the items of x; an empty x is ZeroDivision.
PyResult segment_sse(const PyValue& x);

// 0.0 for an empty segment, else segment_sse(x).
PyResult segment_cost(const PyValue& x);

}  // namespace time_series
