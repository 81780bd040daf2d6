#pragma once
// The request of a capability form: the engine's request, every input a text
// as typed.
#include <optional>
#include <string_view>

#include "compute/form_model.h"
#include "engine/solve.h"

namespace qorven {

// What a row sends, as views into the row: its trimmed text, and its trimmed
// unit when the row's kind has a unit (empty otherwise). A pasted series is
// copied once, into the engine's request, and not on the way.
struct SentInput {
  std::string_view text;
  std::string_view unit;
};

// Nothing for the row of the form's target and for a row left empty.
std::optional<SentInput> sent_input(const CapabilityForm& form, const FormRow& row);

// The engine's request of the form.
nuvo::Request engine_request(const CapabilityForm& form);

}  // namespace qorven
