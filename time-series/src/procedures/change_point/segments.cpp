/*
 * Builds a segment's mean and cost by slicing first and passing the slice to the shared series
 * routines, and supplies the tests by which a search accepts or skips a candidate.
 */
#include "procedures/change_point/segments.h"

#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/segment_costs.h"
#include "py/compare.h"

namespace time_series {

using namespace nuvo;

PyResult slice_mean(const PyValue& x, const PyValue& a, const PyValue& b) {
  NUVO_TRY(segment, slice(x, a, b));
  return series_mean(segment);
}

PyResult slice_cost(const PyValue& x, const PyValue& a, const PyValue& b) {
  NUVO_TRY(segment, slice(x, a, b));
  return segment_cost(segment);
}

std::expected<bool, PyError> improves(const PyValue& c, const PyValue& best) {
  // None has to be caught first, as it has no order against a number.
  if (best.is(Kind::None)) return true;
  return py_lt(c, best);
}

bool beyond_float_range(const PyResult& cost) { return !cost && cost.error().kind == ErrorKind::Overflow; }

}  // namespace time_series
