#pragma once
// The answer a capability page shows, read from the engine's answer record:
// the outcome and its sentence always; for a solved answer also the output
// values with their meanings, a heading, the assumptions and an explanation
// filled from the display index's templates.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/form_model.h"
#include "data.h"
#include "engine/answer.h"
#include "json.h"

namespace qorven {

struct ValueRow {
  std::string name;
  std::string meaning;
  std::string text;       // as shown
  std::string full_text;  // every digit the answer carries
  std::string unit;       // empty for none
};

struct ComputedAnswer {
  std::string outcome;
  std::string message;
  std::vector<ValueRow> values;
  std::string heading;
  std::vector<std::string> assumptions;
  std::optional<std::string> explanation;
  double elapsed_ms = 0.0;
  bool solved = false;
};

// Reads the engine's answer for a form. `index` is the display index of the
// form's model, null when the model has none. The explanation quotes the
// numbers typed in the form as they were typed.
ComputedAnswer read_answer(const nuvo::SolveResult& answer, const CapabilityForm& form, double elapsed_ms,
                           const ModelData* index);
// The same with the display index of the model entry.
ComputedAnswer read_answer(const nuvo::SolveResult& answer, const CapabilityForm& form, double elapsed_ms,
                           const ModelEntry& entry);

// The value a form row's trimmed text stands for in an explanation: a
// boolean, an integer with all its digits, a finite number, else the text.
nuvo::Json typed_input_value(std::string_view type, std::string_view text);

}  // namespace qorven
