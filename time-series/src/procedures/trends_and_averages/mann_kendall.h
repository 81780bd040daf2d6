#pragma once
// Tests and lines for a monotonic trend without a fitted model: the
// Mann-Kendall test with its normal approximation, and Sen's slope (the
// Theil-Sen line) with the median both of them rest on.
#include "py/value.h"

namespace time_series {

// {s, var_s, z, p_value}: S = sum over i < j of sign(x_j - x_i), its variance
// corrected for ties, z with a continuity correction of 1 and the two-sided
// normal p-value (12 significant digits).
nuvo::PyResult mann_kendall_test(nuvo::PyValue x);

// {slope, intercept}: the median of the pairwise slopes, and the line through
// the median of the series at the median time (n + 1) / 2.
nuvo::PyResult sens_slope(nuvo::PyValue x);

}  // namespace time_series
