#pragma once
// Small pieces the procedure bodies share: the result dict, the body's own
// refusal and a slice whose bounds are runtime ints.
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "py/value.h"

namespace time_series {

// The result of a body: a dict of the output symbols in the order given.
nuvo::PyValue outputs(std::initializer_list<std::pair<std::string_view, nuvo::PyValue>> entries);

// A refusal in the body's own words (kind Value).
std::unexpected<nuvo::PyError> refuse(std::string sentence);

// x[start:stop]; the bounds are ints as the runtime computed them.
nuvo::PyResult slice(const nuvo::PyValue& x, const nuvo::PyValue& start, const nuvo::PyValue& stop);

}  // namespace time_series
