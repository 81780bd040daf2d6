#pragma once
// The editable form of a capability page: one row per declared input of a
// procedure, or per quantity of a formula capability, prefilled with the
// capability's worked example from the display index.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data.h"
#include "pack/model.h"

namespace qorven {

struct FormRow {
  std::string name;       // the input or quantity symbol
  std::string label;      // shown beside the row
  std::string unit_hint;  // the default unit of the row's kind ("1": none)
  std::string type;       // "number", "integer", "vector", "choice", ...
  std::vector<std::string> choices;
  std::string text;  // as typed
  std::string unit;  // as typed
  std::string example_text;
  std::string example_unit;
  bool required = true;
};

struct CapabilityForm {
  std::string key;
  std::vector<FormRow> rows;
  std::optional<std::string> target;  // formula capabilities only
  std::optional<std::string> example_target;
  std::string model_id;
  bool choose_target = false;
};

// The form of a capability of the program's model, with the worked example of
// its display index; nothing when the model has no such capability.
std::optional<CapabilityForm> build_capability_form(std::string_view key);
// The same from a given model and display index.
std::optional<CapabilityForm> build_capability_form(const nuvo::Model& model, const ModelData& index,
                                                    std::string_view key);

// The unit text the model's kinds table gives a kind ("1" for `number`);
// empty for a kind the table lacks.
std::string kind_unit(const nuvo::Model& model, std::string_view kind);

}  // namespace qorven
