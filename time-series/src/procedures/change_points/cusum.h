#pragma once
// Cumulative sums for shifts in the mean: the two-sided tabular CUSUM chart
// against a target, and the change point where the running sum of deviations
// from the overall mean lies furthest from zero.
#include "py/value.h"

namespace time_series {

// {c_plus, c_minus, alarm_index, side}: the final upper and lower statistics
// (never reset), the 1-based time of the first value with a statistic
// strictly above h (0 if none) and "upper", "lower", "both" or "none".
nuvo::PyResult tabular_cusum(nuvo::PyValue x, nuvo::PyValue mu0, nuvo::PyValue k, nuvo::PyValue h);

// {change_index, max_cusum, mean_before, mean_after}: the k in 1..n-1 with the
// largest |S_k|, S_k the sum of the first k deviations from the mean (of
// equal ones the smallest k), and the means of x[0:k] and x[k:n].
nuvo::PyResult cusum_change_point(nuvo::PyValue x);

}  // namespace time_series
