#pragma once
// The median of a list of floats as a stable merge sort by `<` would give it
// (the middle item, or the mean of the two middle items), found by selection.
// The merge sort's comparisons are still the work-budget steps counted.
#include <cstdint>
#include <expected>
#include <span>

#include "py/value.h"

namespace time_series {

// The number of `<` comparisons of a top-down stable merge sort of the values
// (halves split at size / 2, a right item first only when strictly smaller).
std::uint64_t merge_sort_comparisons(std::span<const double> values);

// The median of NaN-free values (at least one), which are reordered. Equal
// values keep their order as in the stable sort, so the sign of a zero median
// is that of the zero the sort would put there.
std::expected<double, nuvo::PyError> series_median(std::span<double> values);

}  // namespace time_series
