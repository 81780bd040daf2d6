/*
 * Supplies the trend and moving-average group as an empty span.
 */
#include "procedures/smoothing/tables.h"

namespace time_series {

std::span<const BodyEntry> trend_and_average_table() { return {}; }

}  // namespace time_series
