#pragma once
// The ints of a range as runtime values, for the cores that walk a range as
// a list (pivot candidates, lags in order).
#include <cstdint>
#include <vector>

#include "py/value.h"

namespace time_series {

// The ints of range(start, stop, step): start, start + step, ... strictly
// before stop in the step's direction; empty for a step of 0.
std::vector<nuvo::PyValue> range_list(std::int64_t step, std::int64_t start, std::int64_t stop);

}  // namespace time_series
