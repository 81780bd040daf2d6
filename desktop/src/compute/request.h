#pragma once
// The request of a capability form: the engine's request, every input a text
// as typed, and its JSON form {"key", "inputs", "target"}, which the figure
// planner reads.
#include <optional>
#include <string>

#include "compute/form_model.h"
#include "engine/solve.h"
#include "json.h"

namespace qorven {

// What a row sends: its trimmed text, and its trimmed unit when the row's
// kind has a unit (empty otherwise).
struct SentInput {
  std::string text;
  std::string unit;
};

// Nothing for the row of the form's target and for a row left empty.
std::optional<SentInput> sent_input(const CapabilityForm& form, const FormRow& row);

// The engine's request of the form.
nuvo::Request engine_request(const CapabilityForm& form);

// The same request as a JSON object, and as its compact text.
nuvo::Json request_object(const CapabilityForm& form);
std::string request_text(const CapabilityForm& form);

}  // namespace qorven
