#pragma once
// The smoothing step the recursions share: a weight a between a new value u
// and the old value v.
#include "py/value.h"

namespace time_series {

// a * u + (1 - a) * v, evaluated as a * u, then 1 - a (the int 1), then its
// product with v, then the sum; other algebraic forms differ in the last bits.
nuvo::PyResult blend(const nuvo::PyValue& a, const nuvo::PyValue& u, const nuvo::PyValue& v);

// The same four operations on doubles (four work steps, not counted here).
inline double blend(double a, double u, double v) { return a * u + (1.0 - a) * v; }

}  // namespace time_series
