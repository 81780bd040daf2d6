#pragma once
// The Rauch-Tung-Striebel smoother of the random-walk (local-level) model: the
// filter forward over all measurements, then the backward recursion, so that
// every estimate uses every measurement.
#include <expected>

#include "procedures/kalman/local_level_filter.h"
#include "py/value.h"

namespace time_series {

// {smoothed, first, first_variance}: the smoothed estimates oldest first, and
// the smoothed estimate and variance at the first measurement. Refuses what
// the local-level filter refuses, in its words.
nuvo::PyResult rts_smoother_local_level(nuvo::PyValue x, nuvo::PyValue q, nuvo::PyValue r, nuvo::PyValue m0,
                                        nuvo::PyValue p0);

// The route rts_smoother_local_level takes for the request, or the
// filter's refusal.
std::expected<Route, nuvo::PyError> local_level_smoother_route(const nuvo::PyValue& x, const nuvo::PyValue& q,
                                                               const nuvo::PyValue& r, const nuvo::PyValue& m0,
                                                               const nuvo::PyValue& p0);

}  // namespace time_series
