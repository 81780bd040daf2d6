#pragma once
// The value of a series at a time between two observations: on the straight
// line between them, or at a constant growth rate (linear in the logarithms).
// Neither extrapolates beyond the first or the last observed time.
#include "py/value.h"

namespace time_series {

// {value}: y_i + w (y_(i+1) - y_i) with w the position of t0 in [t_i, t_(i+1)].
nuvo::PyResult linear_interpolation(nuvo::PyValue t, nuvo::PyValue y, nuvo::PyValue t0);

// {value}: y_i (y_(i+1) / y_i) ** w, to 12 significant digits; every value
// must be positive.
nuvo::PyResult exponential_interpolation(nuvo::PyValue t, nuvo::PyValue y, nuvo::PyValue t0);

}  // namespace time_series
