#pragma once
// The limit of the local-level Kalman filter after many measurements, in
// closed form from the positive root of the scalar Riccati equation.
#include "py/value.h"

namespace time_series {

// {gain, prior_variance, posterior_variance} for q > 0 and r > 0:
// P- = (q + sqrt(q^2 + 4 q r)) / 2, K = P- / (P- + r), (1 - K) P- (K r for a
// gain near 1, scalar_update.h), in doubles; where an output of that
// arithmetic lies farther than kTrustedError from the root in wide
// arithmetic, as where q and r lie too far apart to share a frame, the wide
// root's answers. Refused only where P- passes the float range.
nuvo::PyResult kalman_steady_state_gain(nuvo::PyValue q, nuvo::PyValue r);

}  // namespace time_series
