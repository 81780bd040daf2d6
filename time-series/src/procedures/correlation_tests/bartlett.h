#pragma once
// Bartlett's large-sample standard error of a sample autocorrelation.
#include "py/value.h"

namespace time_series {

// {se, half_width_95, acf}: se_k = sqrt((1 + 2 sum_{j<k} r_j^2) / n), the
// half-width Z_975 * se_k of the 95 % band, and r_k, for 1 <= k <= n - 1.
nuvo::PyResult bartlett_standard_error(nuvo::PyValue x, nuvo::PyValue k);

}  // namespace time_series
