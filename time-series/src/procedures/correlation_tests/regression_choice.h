#pragma once
// The deterministic terms of the stationarity statistics, named by the text
// `regression`: "n" none, "c" a constant, "ct" a constant and a linear trend.
#include <string>
#include <vector>

#include "pack/native_result.h"
#include "py/value.h"

namespace time_series {

// The regression text, "c" when it is falsy (absent or empty); one outside
// `allowed` is refused with `refusal`.
nuvo::PyResult regression_choice(const nuvo::PyValue& regression, const std::vector<std::string>& allowed,
                                 std::string refusal);

// Whether a request's inputs ask for the trend ("ct"): its column is charged
// beside the list values.
bool asks_for_trend(const nuvo::NativeInputs& inputs);

}  // namespace time_series
