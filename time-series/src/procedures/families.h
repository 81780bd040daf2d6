#pragma once
// The one place where the procedure families register their bodies: each
// group of a family defines its table in a file of its own, and the
// dispatcher reads the tables once. A key whose body no table lists answers
// as an unknown procedure.
#include <span>

#include "procedures/kernel.h"

namespace time_series {

// Exponential smoothing: simple, Holt, Holt-Winters, updates.
std::span<const BodyEntry> exponential_smoothing_table();
// Moving averages, trend fits and tests, transformations and growth.
std::span<const BodyEntry> trend_and_average_table();
// ARMA theory: checks, weights, variances, theoretical autocorrelations.
std::span<const BodyEntry> arma_theory_table();
// AR and ARIMA models: low-order checks and autocorrelations, forecasts, estimation.
std::span<const BodyEntry> ar_model_table();
// Kalman filters and smoother.
std::span<const BodyEntry> kalman_table();
// Sample autocorrelation, portmanteau, cross-correlation and unit-root tests.
std::span<const BodyEntry> correlation_test_table();
// Change points.
std::span<const BodyEntry> change_point_table();
// Forecast accuracy, classical decomposition and interpolation.
std::span<const BodyEntry> accuracy_decomposition_table();

}  // namespace time_series
