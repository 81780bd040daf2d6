/*
 * Cuts x[a:b] out as a runtime slice and hands it to the shared mean or sum-of-squares routine, so
 * nothing is carried over from one segment to the next.
 */
#include "procedures/change_points/segments.h"

#include <cmath>

#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/headroom.h"
#include "procedures/segment_costs.h"

namespace time_series {

using namespace nuvo;

PyResult mean_in_range(const PyValue& x) {
  NUVO_TRY(mean, series_mean(x));
  if (std::isfinite(mean.as_float())) return mean;
  // Reached only when series_mean gave an infinity or NaN; an error has already left through
  // NUVO_TRY.
  const std::vector<double> values = float_items(x);
  return make_float(mean_beyond_range(values, static_cast<double>(values.size())));
}

PyResult slice_mean(const PyValue& x, const PyValue& a, const PyValue& b) {
  NUVO_TRY(segment, slice(x, a, b));
  return mean_in_range(segment);
}

PyResult slice_cost(const PyValue& x, const PyValue& a, const PyValue& b) {
  NUVO_TRY(segment, slice(x, a, b));
  return segment_cost(segment);
}

}  // namespace time_series
