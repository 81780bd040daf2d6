#include "procedures/change_points/segments.h"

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
  if (best.is(Kind::None)) return true;
  return py_lt(c, best);
}

PyValue least_or_none(PyValue best_cost, bool passed_over) {
  const bool zero = best_cost.is(Kind::Float) && best_cost.as_float() == 0.0;
  return passed_over && !zero ? PyValue() : best_cost;
}

bool passes_over(const PyResult& cost, bool& passed_over) {
  const bool beyond = !cost && cost.error().kind == ErrorKind::Overflow;
  passed_over = passed_over || beyond;
  return beyond;
}

}  // namespace time_series
