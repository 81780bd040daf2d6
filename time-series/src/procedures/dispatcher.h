#pragma once
// The native dispatcher: the engine's only door to the model's procedures. A
// key's row decides the body's arguments (absent optional inputs take their
// defaults, a shared body gets its flag); the body runs once and its result
// goes through the finisher, whose answer is returned unchanged.
#include <initializer_list>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pack/native_result.h"
#include "procedures/kernel.h"

namespace time_series {

// The families' procedures by key; the tables must outlive it.
class NativeTable {
 public:
  // Panics (a defect of the build) when two entries name the same key.
  explicit NativeTable(std::initializer_list<std::span<const NativeProcedure>> families);

  // The procedure whose key equals `key` byte for byte, or null.
  const NativeProcedure* find(std::string_view key) const;

  // Every procedure, family by family in table order.
  std::span<const NativeProcedure* const> procedures() const { return in_order_; }

 private:
  std::vector<const NativeProcedure*> in_order_;
  std::unordered_map<std::string_view, const NativeProcedure*> by_key_;
};

// The model's table: the procedures of every family.
const NativeTable& native_table();

// Runs one procedure with its finisher; NotNative when a required input is
// absent.
nuvo::NativeResult run_native(const NativeProcedure& procedure, const nuvo::NativeInputs& inputs);

// The model's dispatcher: NotNative for a key without a row.
nuvo::NativeResult native_dispatch(std::string_view key, const nuvo::NativeInputs& inputs);

}  // namespace time_series
