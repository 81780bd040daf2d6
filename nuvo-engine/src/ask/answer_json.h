#pragma once
// The question reader's answer object and the conversions it is made of.
#include <string>
#include <string_view>
#include <vector>

#include "ask/candidate.h"
#include "engine/input_value.h"
#include "json.h"
#include "pack/model.h"

namespace nuvo {

// {"outcome", "capability": null, "inputs": {}, "target": null, "message"}.
Json ask_error_answer(std::string_view outcome, std::string_view message);

// The answer of one reading: the capability, its name and kind, the inputs
// read, the target, the request, the reading kind ("reader" or "form") and
// the alternatives when there are any. An incomplete reading answers
// NEEDS_INPUT with what it lacks; a complete one is solved at once and
// carries the solve's outcome, sentence and answer record.
Json answer_json(const Model& model, const Candidate& reading, std::string_view reading_kind,
                 const std::vector<Json>& alternatives);

// One {"capability", "name"} object per key, in order.
std::vector<Json> alternatives_json(const Model& model, const std::vector<std::string>& keys);

// An input value as JSON: Text a string, Int its digits, Float its shortest
// text (null when not finite), a JSON value unchanged.
Json input_to_json(const InputValue& value);

// Same kind and equal: numbers by their decimal text (1 and 1.0 differ),
// arrays in order, objects by member names in any order.
bool json_equal(const Json& a, const Json& b);

std::vector<NamedInput> clone_named_inputs(const std::vector<NamedInput>& inputs);

Json json_text_value(std::string_view text);

}  // namespace nuvo
