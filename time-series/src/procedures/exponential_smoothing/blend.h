#pragma once
// The smoothing step the recursions share: a weight a between a new value u
// and the old value v.
#include "py/arith.h"
#include "py/value.h"

namespace time_series {

// a * u + (1 - a) * v, evaluated as a * u, then 1 - a (the int 1), then its
// product with v, then the sum; other algebraic forms differ in the last bits.
inline nuvo::PyResult blend(const nuvo::PyValue& a, const nuvo::PyValue& u, const nuvo::PyValue& v) {
  NUVO_TRY(new_part, nuvo::py_mul(a, u));
  NUVO_TRY(keep, nuvo::py_sub(nuvo::make_int(1), a));
  NUVO_TRY(old_part, nuvo::py_mul(keep, v));
  return nuvo::py_add(new_part, old_part);
}

// The same four operations on doubles (four work steps, not counted here).
inline double blend(double a, double u, double v) { return a * u + (1.0 - a) * v; }

}  // namespace time_series
