#pragma once
// The request text of a capability form: {"key", "inputs", "target"} as
// compact JSON, every input a string as typed.
#include <optional>
#include <string>

#include "compute/form_model.h"

namespace qorven {

// What a row sends: its trimmed text, and its trimmed unit when the row's
// kind has a unit (empty otherwise).
struct SentInput {
  std::string text;
  std::string unit;
};

// Nothing for the row of the form's target and for a row left empty.
std::optional<SentInput> sent_input(const CapabilityForm& form, const FormRow& row);

// The compact JSON request of the form.
std::string request_text(const CapabilityForm& form);

}  // namespace qorven
