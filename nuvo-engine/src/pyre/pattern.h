#pragma once
// Compiled patterns and the per-thread cache that keeps them: each pattern
// text and flags value is translated and compiled once per thread.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "py/extension.h"
#include "py/value.h"
#include "pyre/engine.h"

namespace nuvo {

// The payload of a re.Pattern value; never changed once built.
// Its operations are defined with the pattern methods (pyre/methods.cpp).
struct CompiledPattern final : ExtensionBox {
  EngineProgram search_form;     // prefix + T
  EngineProgram match_form;      // prefix + "\A(?:" + T + ")"
  EngineProgram fullmatch_form;  // prefix + "\A(?:" + T + ")\z"
  EngineProgram tail_form;       // prefix + "(?:" + T + ")\z"
  std::string text;              // as the caller gave it
  std::vector<GroupName> group_names;
  std::int64_t flags = 0;
  std::size_t group_count = 0;  // group 0 not counted

  std::string repr() const override;
  PyResult call_method(const PyValue& self, std::string_view name, std::span<const PyValue> args) const override;
};

// A re.Pattern value sharing the thread's cached pattern for (text, flags),
// compiled on the first request. Errors are not cached.
PyResult compile_pattern(std::string_view text, std::int64_t flags);

// The payload of a re.Pattern value; the caller has checked the kind.
inline const CompiledPattern& pattern_of(const PyValue& v) { return v.payload<CompiledPattern>(); }

}  // namespace nuvo
