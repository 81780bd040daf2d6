#pragma once
// Sample cross-correlation of two equally long series: r(k) pairs x(t + k)
// with y(t), with the means, standard deviations and divisor n of the whole
// series at every lag.
#include "py/value.h"

namespace time_series {

// {ccf}: r(k) for 0 <= k <= n - 1.
nuvo::PyResult cross_correlation_at_lag(nuvo::PyValue x, nuvo::PyValue y, nuvo::PyValue k);

// {lag, ccf}: the lag in -K .. K whose r is largest in absolute value; of
// equal ones the smallest |k| wins, then the positive lag.
nuvo::PyResult cross_correlation_best_lag(nuvo::PyValue x, nuvo::PyValue y, nuvo::PyValue K);

}  // namespace time_series
