#pragma once
// Loops over values. A list is walked live (items appended during the loop are
// visited); every other iterable is first turned into an owned vector of items.
#include <cstddef>
#include <expected>
#include <optional>
#include <vector>

#include "py/value.h"

namespace nuvo {

std::expected<std::vector<PyValue>, PyError> iterate_value(const PyValue& v);

class PyIter {
 public:
  std::optional<PyValue> next();

 private:
  friend std::expected<PyIter, PyError> py_iter(const PyValue& v);
  PyValue live_list_;               // None unless the loop is over a list
  std::vector<PyValue> owned_;      // the items of any other iterable
  std::size_t cursor_ = 0;
};

std::expected<PyIter, PyError> py_iter(const PyValue& v);
inline std::optional<PyValue> iter_next(PyIter& it) { return it.next(); }

}  // namespace nuvo
