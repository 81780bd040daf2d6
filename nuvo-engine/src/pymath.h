#pragma once
// The runtime's math module: the one-argument functions that procedures call
// by name, with CPython's domain and range errors.
#include <string_view>

#include "py/value.h"

namespace nuvo {

// Applies the math function `name` (exp, log, sqrt, floor, gamma, ...) to x.
// A domain failure is Value "math domain error", a range failure Overflow; an
// unknown name is Unsupported "math.<name>".
PyResult math_call(std::string_view name, const PyValue& x);

}  // namespace nuvo
