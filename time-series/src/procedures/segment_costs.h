#pragma once
// Costs of segments of a series for the trend fits and change-point searches,
// and the builtin float as a function value for the cores that map it over
// rows.
#include "py/value.h"

namespace time_series {

using nuvo::PyResult;
using nuvo::PyValue;

// fsum of (v - mean) ** 2 over the items of x; an empty x is ZeroDivision.
PyResult segment_sse(const PyValue& x);

// 0.0 for an empty segment, else segment_sse(x).
PyResult segment_cost(const PyValue& x);

// float as a function value: float(args[0]); Type "float() takes one
// argument" when called without one.
PyValue float_function();

}  // namespace time_series
