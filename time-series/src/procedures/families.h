#pragma once
// The one place where the procedure families register their bodies: each
// family defines its table in a file of its own, and the dispatcher reads the
// four tables once. A key whose body no table lists answers as an unknown
// procedure.
#include <span>

#include "procedures/kernel.h"

namespace time_series {

// Exponential smoothing, trend fitting, moving averages, transformations and growth.
std::span<const BodyEntry> smoothing_bodies();
// AR, ARIMA and ARMA.
std::span<const BodyEntry> arima_bodies();
// Kalman filtering, autocorrelation, cross-correlation, portmanteau and unit-root tests.
std::span<const BodyEntry> state_space_bodies();
// Change points, decomposition, forecast accuracy and interpolation.
std::span<const BodyEntry> change_point_bodies();

}  // namespace time_series
