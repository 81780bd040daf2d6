#pragma once
// The builtin float as a runtime function value, for the cores that convert
// their input rows with map(float, row).
#include "py/value.h"

namespace time_series {

// float(args[0]); Type "float() takes one argument" when called without one.
nuvo::PyValue float_function();

}  // namespace time_series
