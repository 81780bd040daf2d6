#pragma once
// The steady state of the constant-velocity Kalman filter (constant_velocity.h):
// the gains and predicted position variance its recursion settles to.
#include "py/value.h"

namespace time_series {

// {k_position, k_velocity, prior_p11}: the limiting gains and predicted
// position variance, the fixed point of the Riccati recursion. The recursion
// (update, then predict) is iterated until the predicted covariance stops
// changing, or comes back to one of its latest values (a cycle of rounding);
// its answer stands where each output lies within kTrustedError of the
// fixed point in closed form, and the closed form's answers elsewhere. dt,
// q and r must be positive; refused only where the variance passes the
// float range.
nuvo::PyResult kalman_steady_state_constant_velocity(nuvo::PyValue dt, nuvo::PyValue q, nuvo::PyValue r);

}  // namespace time_series
