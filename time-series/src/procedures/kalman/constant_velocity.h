#pragma once
// The two-state Kalman filter of the constant-velocity model (position and
// velocity from noisy positions) and the steady state its gains settle to.
#include "py/value.h"

namespace time_series {

// {position, velocity, p11, p12, p22}: the filtered state and covariance after
// the last measurement. (p0, v0) is the state one time step before the first
// measurement, with variance var0 for both and no correlation; q and var0 may
// be 0, dt and r must be positive.
nuvo::PyResult kalman_filter_constant_velocity(nuvo::PyValue x, nuvo::PyValue dt, nuvo::PyValue q, nuvo::PyValue r,
                                               nuvo::PyValue p0, nuvo::PyValue v0, nuvo::PyValue var0);

// {k_position, k_velocity, prior_p11}: the limiting gains and predicted
// position variance, by iterating the Riccati recursion (update, then
// predict) until the predicted covariance stops changing, or comes back to
// one of its latest values (a cycle of rounding). Where that answer is not
// within 1e-12 of the fixed point in closed form (constant_velocity_fixed_point.h),
// or the recursion has not settled within 10,000 steps, the closed form's is
// given. dt, q and r must be positive.
nuvo::PyResult kalman_steady_state_constant_velocity(nuvo::PyValue dt, nuvo::PyValue q, nuvo::PyValue r);

}  // namespace time_series
