#pragma once
// Naming a quantity of a formula capability: by its symbol, by kind and role
// ("temperature/initial"), by kind, by a label of the model, or by its
// description.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pack/model.h"

namespace nuvo {

// The symbol of the one quantity the name picks out; nothing when it picks
// out none or several.
std::optional<std::string> resolve_quantity_name(std::span<const Quantity> quantities, const Model& model,
                                                 std::string_view name);

}  // namespace nuvo
