#pragma once
// The constant-velocity filter's recursion in the engine's multiprecision
// float, for the rare run whose double answer the rounding of its gains
// leaves untrusted: a far start or an outlier whose corrections dwarf the
// answer, where the gains' last bits decide it.
#include <expected>
#include <span>

#include "procedures/recursion_ladder.h"
#include "py/value.h"

namespace time_series {

// The filtered state and covariance (position, velocity, p11, p12, p22)
// from the inputs as given (no unit: the multiprecision
// exponent range holds every product), each operation rounded at `bits`
// bits and each output once to a double, trusted by a running bound on its
// error (the covariance's, cv_covariance_bound.h, and the state's, rho and
// the box of constant_velocity_bound.h, fed the run's own step errors), the
// positions taken less `level`, of which every measurement lies a double
// apart (the series' level; a level far above the state's moves would take
// the run's bits), the position held to as many more bits as p0 - level
// needs whole. The noise terms q dt^4 / 4, q dt^3 / 2 and q dt^2 are formed
// at the same precision.
WideRun cv_filter_wide(std::span<const double> x, double dt, double q, double r, double p0, double v0, double var0,
                       double level, long bits);

// The recursion as cv_filter_wide, from `bits` bits and as many more as
// its runs lack (recursion_ladder.h); refused, with the sentence of the time
// bound, where a run would pass the work a request may take.
std::expected<WideRun, nuvo::PyError> cv_filter_settled(std::span<const double> x, double dt, double q, double r,
                                                        double p0, double v0, double var0, double level, long bits);

}  // namespace time_series
