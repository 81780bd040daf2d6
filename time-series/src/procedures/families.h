#pragma once
// The one place where the procedure families register their procedures:
// each family defines its table, the rows of its keys with their bodies, in a
// file of its own, and the dispatcher reads the tables once. Together they
// are the key table; a key that no table lists answers as an unknown
// procedure.
#include <span>

#include "procedures/kernel.h"

namespace time_series {

// Exponential smoothing: simple, Holt, Holt-Winters, updates.
std::span<const NativeProcedure> exponential_smoothing_table();
// Moving averages, trend fits and tests, transformations and growth.
std::span<const NativeProcedure> trend_and_average_table();
// ARMA theory: checks, weights, variances, theoretical autocorrelations.
std::span<const NativeProcedure> arma_theory_table();
// AR and ARIMA models: low-order checks and autocorrelations, forecasts, estimation.
std::span<const NativeProcedure> ar_model_table();
// Kalman filters and smoother.
std::span<const NativeProcedure> kalman_table();
// Sample autocorrelation, portmanteau, cross-correlation and unit-root tests.
std::span<const NativeProcedure> correlation_test_table();
// Change points.
std::span<const NativeProcedure> change_point_table();
// Forecast accuracy, classical decomposition and interpolation.
std::span<const NativeProcedure> accuracy_decomposition_table();

}  // namespace time_series
