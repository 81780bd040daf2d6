#pragma once
// The two-state Kalman filter of the constant-velocity model: position and
// velocity from noisy positions; its recursion in the engine's
// multiprecision float; and the filter's steady state.
#include <expected>
#include <span>

#include "procedures/recursion_ladder.h"
#include "py/value.h"

namespace time_series {

// What the constant-velocity filter's sentences call its list x.
inline constexpr char kMeasuredPositions[] = "the measured positions";

// {position, velocity, p11, p12, p22}: the filtered state and covariance after
// the last measurement. (p0, v0) is the state one time step before the first
// measurement, with variance var0 for both and no correlation; q and var0 may
// be 0, dt and r must be positive.
nuvo::PyResult kalman_filter_constant_velocity(nuvo::PyValue x, nuvo::PyValue dt, nuvo::PyValue q, nuvo::PyValue r,
                                               nuvo::PyValue p0, nuvo::PyValue v0, nuvo::PyValue var0);

// The same, and the rung that answered (the pair is the carried state),
// each where its bound trusts every output on its own value; `route` is
// left as it was where the request is refused.
nuvo::PyResult routed_constant_velocity_filter(nuvo::PyValue x, nuvo::PyValue dt, nuvo::PyValue q, nuvo::PyValue r,
                                               nuvo::PyValue p0, nuvo::PyValue v0, nuvo::PyValue var0, Route& route);

// The multiprecision run, for the rare run whose double answer the rounding
// of its gains leaves untrusted (a far start, an outlier). The filtered
// state and covariance from the inputs as given (the multiprecision
// exponent range holds every product), each operation rounded at `bits`
// bits, trusted by a running bound on its error (cv_covariance_bound.h,
// constant_velocity_bound.h), the positions taken less the series' `level`
// (a level far above the state's moves would take the run's bits). The
// noise terms are formed at the same precision.
WideRun cv_filter_wide(std::span<const double> x, double dt, double q, double r, double p0, double v0, double var0,
                       double level, long bits);

// The recursion as cv_filter_wide, from `bits` bits and as many more as
// its runs lack (recursion_ladder.h); refused, with the sentence of the time
// bound, where a run would pass the work a request may take.
std::expected<WideRun, nuvo::PyError> cv_filter_settled(std::span<const double> x, double dt, double q, double r,
                                                        double p0, double v0, double var0, double level, long bits);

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
