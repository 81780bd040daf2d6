#pragma once
// The question reader's answer object and the conversions it is made of.
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_value.h"
#include "json.h"

namespace nuvo {

// {"outcome", "capability": null, "inputs": {}, "target": null, "message"}.
Json ask_error_answer(std::string_view outcome, std::string_view message);

// An input value as JSON: Text a string, Int its digits, Float its shortest
// text (null when not finite), a JSON value unchanged.
Json input_to_json(const InputValue& value);

// Same kind and equal: numbers by their decimal text (1 and 1.0 differ),
// arrays in order, objects by member names in any order.
bool json_equal(const Json& a, const Json& b);

std::vector<NamedInput> clone_named_inputs(const std::vector<NamedInput>& inputs);

Json json_text_value(std::string_view text);

}  // namespace nuvo
