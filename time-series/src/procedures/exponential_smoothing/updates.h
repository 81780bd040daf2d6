#pragma once
// One exponential-smoothing step by hand, and the exponential moving average
// of a whole series for a span k.
#include "py/value.h"

namespace time_series {

// {forecast, error}: F + alpha * (A - F) and A - F.
nuvo::PyResult exponential_smoothing_update(nuvo::PyValue F, nuvo::PyValue A, nuvo::PyValue alpha);

// {ema, last, alpha}: the average at every time with the weight 2 / (k + 1),
// starting at the first observation itself.
nuvo::PyResult exponential_moving_average(nuvo::PyValue x, nuvo::PyValue k);

}  // namespace time_series
