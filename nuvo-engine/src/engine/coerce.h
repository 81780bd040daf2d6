#pragma once
// Input coercion: one supplied input value checked against the type and the
// limits its capability declares, and turned into the typed value a native
// procedure receives. Every refusal is one sentence that starts with the
// input's symbol and ": " and has no final full stop; the caller adds it.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input_value.h"
#include "pack/model.h"
#include "pack/native_input.h"

namespace nuvo {

struct CoerceFailure {
  // The whole sentence ("h: must be at least 1, got 0"). Absent when the
  // value has the wrong shape for its type (not a list where a vector, a
  // matrix or edges need one, or the edge-text reader's pattern service
  // failed): the caller words that one itself.
  std::optional<std::string> message;
  // A list text past kMaxRequestListValues: its values, counted.
  std::size_t unheld_values = 0;
};

using CoerceResult = std::expected<NativeInput, CoerceFailure>;

// Coerces by the declared type: "text", "choice", "boolean", "integer",
// "vector", "matrix" or "edges" (compared exactly); any other type text is
// refused. Never makes a Number: plain numbers are read by the solving front.
CoerceResult coerce_input(const InputSpec& spec, const InputValue& value);

// One finite number: a text with its thousands separators and a U+2212 minus
// read like float(), an int or a float as itself, a JSON number by its
// decimal text. The failure is the whole sentence, opened by the symbol.
std::expected<double, std::string> coerce_number(const InputValue& value, std::string_view symbol);

}  // namespace nuvo
