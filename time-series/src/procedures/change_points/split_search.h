#pragma once
// Least-squares change points in the mean found by trying every admissible
// split: one split into two segments, or two splits into three. Each segment
// holds at least min_size values; of equal costs the earliest split wins.
#include "py/value.h"

namespace time_series {

// {change_index, mean_before, mean_after, cost, reduction}: k, the length of
// the first segment, minimises SS(x[0:k]) + SS(x[k:n]); reduction is the sum
// of squares of the whole series less that cost.
nuvo::PyResult change_point_mean_shift(nuvo::PyValue x, nuvo::PyValue min_size);

// {change_1, change_2, means, cost}: the segments x[0:i], x[i:j], x[j:n] of
// the pair (i, j) with the least total sum of squares, and their means.
nuvo::PyResult two_change_points(nuvo::PyValue x, nuvo::PyValue min_size);

}  // namespace time_series
