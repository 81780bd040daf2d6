/*
 * Weighs two runtime values; an error in one operation returns at once.
 */
#include "procedures/exponential_smoothing/blend.h"

#include "py/arith.h"

namespace time_series {

using namespace nuvo;

PyResult blend(const PyValue& a, const PyValue& u, const PyValue& v) {
  NUVO_TRY(new_part, py_mul(a, u));
  // With a = 0.25, u = 8, v = 4: 2 + 0.75 * 4 = 5.
  NUVO_TRY(keep, py_sub(make_int(1), a));
  NUVO_TRY(old_part, py_mul(keep, v));
  return py_add(new_part, old_part);
}

}  // namespace time_series
