/*
 * Supplies the exponential smoothing group as an empty span, without entries.
 */
#include "procedures/smoothing/tables.h"

namespace time_series {

std::span<const BodyEntry> exponential_smoothing_table() { return {}; }

}  // namespace time_series
