#pragma once
// str() and repr() texts of values.
#include <span>
#include <string>
#include <vector>

#include "py/value.h"

namespace nuvo {

std::string py_str(const PyValue& v);
std::string py_repr(const PyValue& v);
// One part of a complex number's repr: a float's repr without a final ".0".
std::string complex_part_text(double x);
std::vector<std::string> repr_items(std::span<const PyValue> values);

}  // namespace nuvo
