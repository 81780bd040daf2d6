#pragma once
// The random walk with drift: the average change per period between the first
// and the last value, carried h periods past the last value.
#include "py/value.h"

namespace time_series {

// {drift, forecast}; h up to 100000.
nuvo::PyResult drift_forecast(nuvo::PyValue x, nuvo::PyValue h);

}  // namespace time_series
