#pragma once
// The symbolic functions by name (N, S, sin ... Poly, sign, prod) and the
// methods of Expr and Poly values.
#include <span>
#include <string_view>

#include "py/value.h"

namespace nuvo {

PyResult sym_call(std::string_view name, std::span<const PyValue> args);
std::expected<PyValue, PyError> first_argument(std::span<const PyValue> args, std::string_view name);
PyResult symbolic_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args);

}  // namespace nuvo
