#pragma once
// Holt-Winters seasonal smoothing: a level, a trend and one seasonal component
// per position in the season, combined additively or multiplicatively.
#include "py/value.h"

namespace time_series {

// {forecast, level, trend, sse}; `_m` true for multiplicative seasonality,
// false for additive. One body serves both keys.
nuvo::PyResult holt_winters(nuvo::PyValue x, nuvo::PyValue m, nuvo::PyValue alpha, nuvo::PyValue beta,
                            nuvo::PyValue gamma, nuvo::PyValue h, nuvo::PyValue _m);

}  // namespace time_series
