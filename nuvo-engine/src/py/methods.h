#pragma once
// Methods by name: receiver.name(*args) for lists, tuples, dicts and sets, and
// the hand-over of str, re.Pattern and re.Match receivers to their own method
// tables. Arguments are positional only; extra ones are ignored.
#include <cstddef>
#include <expected>
#include <span>
#include <string_view>

#include "py/value.h"

namespace nuvo {

// The method `name` of the receiver's kind run on `args`. A name the kind
// lacks is Unsupported ("method .{}", "method set.{}" for a set). A method
// that changes its receiver converts all its arguments first.
PyResult call_method_rows(const PyValue& receiver, std::string_view name,
                          std::span<const PyValue> args);
inline PyResult call_method(const PyValue& receiver, std::string_view name,
                            std::span<const PyValue> args) {
  // list.append, the method procedures call inside their loops, answered here.
  // push_back copies its argument before the items move, so appending an item
  // of the list itself is safe.
  if (receiver.is(Kind::List) && name == "append" && !args.empty()) [[likely]] {
    std::vector<double>* floats = packed_floats(receiver);
    if (floats && args[0].is(Kind::Float))
      floats->push_back(args[0].as_float());
    else
      seq_items(receiver).push_back(args[0]);
    return make_none();
  }
  return call_method_rows(receiver, name, args);
}

// A copy of argument i, or Type "{name}() missing an argument".
std::expected<PyValue, PyError> method_arg(std::span<const PyValue> args, std::size_t i,
                                           std::string_view name);

}  // namespace nuvo
