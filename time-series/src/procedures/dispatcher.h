#pragma once
// The native dispatcher: the engine's only door to the model's procedures. A
// key's row decides the body's arguments (absent optional inputs take their
// defaults, a shared body gets its flag); the body runs once and its result
// goes through the finisher, whose answer is returned unchanged.
#include <initializer_list>
#include <span>
#include <string_view>
#include <unordered_map>

#include "pack/native_result.h"
#include "procedures/kernel.h"
#include "procedures/key_table.h"

namespace time_series {

// Every row with its body, by key.
class NativeTable {
 public:
  // Panics (a defect of the build) when a body names a key without a row,
  // when two bodies name the same key, or when a body's arity differs from
  // its row's.
  NativeTable(std::span<const KeyRow> rows, std::initializer_list<std::span<const BodyEntry>> families);

  // The procedure whose key equals `key` byte for byte, or null.
  const NativeProcedure* find(std::string_view key) const;

 private:
  std::unordered_map<std::string_view, NativeProcedure> procedures_;
};

// The model's table: every row of the key table with the families' bodies.
const NativeTable& native_table();

// Runs one procedure with its finisher; NotNative without a body or when a
// required input is absent.
nuvo::NativeResult run_native(const NativeProcedure& procedure, const nuvo::NativeInputs& inputs);

// The model's dispatcher: NotNative for a key without a row.
nuvo::NativeResult native_dispatch(std::string_view key, const nuvo::NativeInputs& inputs);

}  // namespace time_series
