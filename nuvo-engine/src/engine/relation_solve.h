#pragma once
// The formula path of the solving front: a request for a formula capability
// is read into SI values, completed with defaults, solved for its target and
// answered.
#include <optional>
#include <span>
#include <string_view>

#include "engine/answer.h"
#include "engine/input_value.h"
#include "pack/model.h"

namespace nuvo {

inline constexpr std::string_view kAmbiguous = "AMBIGUOUS";

// Answers a request for `relation`; `key` is the capability key as the caller
// wrote it.
SolveResult solve_relation(const Model& model, const Relation& relation, std::string_view key,
                           std::span<const NamedInput> inputs, std::optional<std::string_view> target);

}  // namespace nuvo
