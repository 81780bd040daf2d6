#pragma once
// The segment cost of the two-change-point search as a function value that
// remembers every cost it has computed.
#include "py/value.h"

namespace time_series {

// A function value f with f(a, b) = segment_cost(x[a:b]) for two ints a and b.
// The first call for a pair computes the cost and keeps it; every later call
// for that pair gives the kept float, so a segment costs the same in every
// sum that uses it. An argument that is not an int (or a bool) fails with
// Type "an integer is required", a big int with Unsupported "an integer
// beyond 64 bits"; a missing one counts as None.
nuvo::PyValue split_pair_cost(const nuvo::PyValue& x);

}  // namespace time_series
