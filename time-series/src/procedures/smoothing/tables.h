#pragma once
// The bodies of the smoothing family, in two groups: exponential smoothing
// (simple, Holt, Holt-Winters, updates) and the trend, moving-average,
// transformation and growth procedures.
#include <span>

#include "procedures/kernel.h"

namespace time_series {

std::span<const BodyEntry> exponential_smoothing_table();
std::span<const BodyEntry> trend_and_average_table();

}  // namespace time_series
