/*
 * Wraps the runtime's float conversion in a callable value that reads its first argument and
 * ignores further ones.
 */
#include "procedures/float_function.h"

#include <span>

#include "py/builtins.h"

namespace time_series {

using namespace nuvo;

PyValue float_function() {
  return make_function([](std::span<const PyValue> args) -> PyResult {
    if (args.empty()) return std::unexpected(type_error("float() takes one argument"));
    return py_float(args[0]);
  });
}

}  // namespace time_series
