#pragma once
// The bridge between the engine's records and runtime values: coerced
// procedure inputs become values, a procedure's result values become JSON
// outputs, and a JSON list input is taken apart into input values.
#include <optional>
#include <vector>

#include "engine/input_value.h"
#include "json.h"
#include "pack/native_input.h"
#include "py/value.h"

namespace nuvo {

// A new value holding copies of the input's texts and numbers: a number is a
// float, an integer an int, a vector a list of floats, a matrix a list of
// lists of floats, edges a list of (u, v) or (u, v, weight) tuples.
PyValue input_to_value(const NativeInput& input);

// The JSON form of a result value; what has no JSON form is null. Ints keep
// every digit (null beyond 4300 digits); a float is written as the shortest
// text that reads back as the same double, with -0.0 as 0.0 and null for NaN
// and the infinities; a complex is {"re": .., "im": ..}; a Fraction its
// nearest double; lists, tuples and sets are arrays; a dict is an object keyed
// by str() of its keys, where a later key with the same text replaces the
// value in the earlier key's place. A container met again inside itself, or
// nested deeper than the runtime's nesting limit, is null there.
Json value_to_output(const PyValue& value);

// The items of a list input given as JSON: an array's elements, each read as
// json_to_input reads a request's input, or an object's keys as Text. Nothing
// for any other value. The sequence owns its items: they are released with it.
std::optional<std::vector<InputValue>> json_to_input_list(const InputValue& value);

}  // namespace nuvo
