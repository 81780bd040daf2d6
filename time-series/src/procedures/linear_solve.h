#pragma once
// Square linear systems by Gaussian elimination with partial pivoting. Each step of the elimination is one runtime operation,
// so the digits of a solution and its work-budget steps follow the order here.
#include "py/value.h"

namespace time_series {

using nuvo::PyResult;
using nuvo::PyValue;

// Solves A x = b for a list A of n rows of n numbers and a list b of n numbers,
// working on an augmented float copy (A and b are only read); x is a new list
// of n floats. A pivot whose magnitude is below 1e-300 (an absolute threshold)
// fails with "the linear system is singular".
PyResult solve_linear(const PyValue& A, const PyValue& b);

}  // namespace time_series
