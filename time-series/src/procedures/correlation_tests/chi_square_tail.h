#pragma once
// The upper tail of the chi-square distribution, through the regularized
// upper incomplete gamma function Q(a, x) evaluated on the value runtime.
#include "py/value.h"

namespace time_series {

// P(chi2_df > q) = Q(df / 2.0, q / 2.0). Never refuses: a statistic of 0 or
// less gives 1.0, and an iteration that runs out of steps gives its last value.
nuvo::PyResult chi2_sf(const nuvo::PyValue& q, const nuvo::PyValue& df);

}  // namespace time_series
