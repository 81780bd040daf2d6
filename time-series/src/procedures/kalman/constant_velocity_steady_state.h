#pragma once
// The steady state of the constant-velocity Kalman filter (constant_velocity.h):
// the gains and predicted position variance its recursion settles to.
#include "py/value.h"

namespace time_series {

// {k_position, k_velocity, prior_p11}: the limiting gains and predicted
// position variance, by iterating the Riccati recursion (update, then
// predict) until the predicted covariance stops changing, or comes back to
// one of its latest values (a cycle of rounding). Where that answer is not
// within 1e-12 of the fixed point in closed form (constant_velocity_fixed_point.h),
// or the recursion has not settled within 10,000 steps, the closed form's is
// given. dt, q and r must be positive.
nuvo::PyResult kalman_steady_state_constant_velocity(nuvo::PyValue dt, nuvo::PyValue q, nuvo::PyValue r);

}  // namespace time_series
