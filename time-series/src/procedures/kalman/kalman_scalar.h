#pragma once
// One measurement of a scalar state observed directly: the update alone, and
// the full step (predict, then update) of the random-walk model
// x_t = x_{t-1} + w_t, z_t = x_t + v_t.
#include "py/value.h"

namespace time_series {

// {mean, variance, gain} of the prior (m, p) updated by the measurement z with
// noise variance r; p and r must be positive.
nuvo::PyResult kalman_update(nuvo::PyValue m, nuvo::PyValue p, nuvo::PyValue z, nuvo::PyValue r);

// {mean, variance, gain, prior_variance} of one step from the estimate (m, p)
// with process variance q: p and q non-negative with p + q > 0, r positive.
nuvo::PyResult kalman_step(nuvo::PyValue m, nuvo::PyValue p, nuvo::PyValue z, nuvo::PyValue q, nuvo::PyValue r);

}  // namespace time_series
