#include "procedures/dispatcher.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/value_bridge.h"
#include "heap_budget.h"
#include "panic.h"
#include "procedures/body_support.h"
#include "procedures/families.h"
#include "procedures/finisher.h"
#include "procedures/memory_bound.h"

namespace time_series {

NativeTable::NativeTable(std::initializer_list<std::span<const NativeProcedure>> families) {
  for (std::span<const NativeProcedure> family : families)
    for (const NativeProcedure& procedure : family) {
      if (!by_key_.emplace(procedure.row.key, &procedure).second)
        nuvo::panic("procedure registered twice: " + std::string(procedure.row.key));
      in_order_.push_back(&procedure);
    }
}

const NativeProcedure* NativeTable::find(std::string_view key) const {
  const auto it = by_key_.find(key);
  return it == by_key_.end() ? nullptr : it->second;
}

const NativeTable& native_table() {
  // Never destroyed: worker threads may still read it while the process ends.
  static const NativeTable* const table = new NativeTable(
      {exponential_smoothing_table(), trend_and_average_table(), arma_theory_table(), ar_model_table(),
       kalman_table(), correlation_test_table(), change_point_table(), accuracy_decomposition_table()});
  return *table;
}

namespace {

// The body's arguments in row order: each input from the named inputs, or its
// default when optional and absent, then the flag. Nothing when a required
// input is absent.
std::optional<std::vector<nuvo::PyValue>> body_arguments(const KeyRow& row, const nuvo::NativeInputs& inputs) {
  std::vector<nuvo::PyValue> args;
  args.reserve(row.arity());
  for (const Param& param : row.inputs()) {
    const auto it = inputs.find(param.symbol);
    if (it != inputs.end()) {
      args.push_back(nuvo::input_to_value(it->second));
    } else if (param.required) {
      return std::nullopt;
    } else {
      args.push_back(default_value(param.fallback));
    }
  }
  if (row.flag) args.push_back(nuvo::make_bool(row.flag->value));
  return args;
}

}  // namespace

nuvo::NativeResult run_native(const NativeProcedure& procedure, const nuvo::NativeInputs& inputs) {
  if (auto fits = check_list_inputs(procedure.row, inputs, list_charges_budget()); !fits)
    return nuvo::Rejected{std::move(fits.error().message)};
  try {
    std::optional<std::vector<nuvo::PyValue>> args = body_arguments(procedure.row, inputs);
    if (!args) return nuvo::NotNative{};
    // What the body states of its answer is heard from this run alone.
    std::vector<std::string> stated;
    nuvo::PyResult first = [&] {
      const HeardAssumptions heard(stated);
      return procedure.kernel(*args);
    }();
    // The self-check makes its own arguments: these go before it runs.
    args.reset();
    nuvo::NativeResult result = finish_native(procedure, std::move(first), inputs);
    if (auto* solved = std::get_if<nuvo::Solved>(&result)) solved->assumptions = std::move(stated);
    return result;
  } catch (const nuvo::HeapBudgetExceeded& refused) {
    // The charges misjudged this request: the lists are given the count they
    // fit in the heap budget itself, or, where they fit the lists even so,
    // no count is named (solve_capability says it in words).
    if (auto fits = check_list_inputs(procedure.row, inputs, refused.budget_bytes()); !fits)
      return nuvo::Rejected{std::move(fits.error().message)};
    throw;
  }
}

nuvo::NativeResult native_dispatch(std::string_view key, const nuvo::NativeInputs& inputs) {
  const NativeProcedure* procedure = native_table().find(key);
  if (procedure == nullptr) return nuvo::NotNative{};
  return run_native(*procedure, inputs);
}

}  // namespace time_series
