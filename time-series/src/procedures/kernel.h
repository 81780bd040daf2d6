#pragma once
// Procedure bodies as the dispatcher calls them, each registered with its
// key's row. A body is written as a function of one PyValue per argument, in
// the row's order, and returns a dict keyed by the procedure's output symbols
// or a PyError (of kind Value, with one sentence for the user, when it
// refuses its inputs). `body<F>(key, inputs, flag)` makes the entry of a
// family's table that registers F for a key; in a constant table a body that
// takes another number of arguments than its row does not compile.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "panic.h"
#include "procedures/key_row.h"
#include "py/value.h"

namespace time_series {

// Takes the arguments over (they are moved from).
using ProcedureKernel = nuvo::PyResult (*)(std::span<nuvo::PyValue> args);

// A key's row with its body.
struct NativeProcedure {
  KeyRow row;
  ProcedureKernel kernel;

  // The entry with its list values charged `bytes` each (KeyRow::list_value_bytes).
  constexpr NativeProcedure holding_per_list_value(std::uint64_t bytes) const {
    NativeProcedure charged = *this;
    charged.row.list_value_bytes = bytes;
    return charged;
  }
  // The entry accepting at most `values` list values in time (KeyRow::max_list_values).
  constexpr NativeProcedure at_most_list_values_in_time(std::int64_t values) const {
    NativeProcedure bounded = *this;
    bounded.row.max_list_values = values;
    return bounded;
  }
  // The entry keeping a double for every pair of its list's values (KeyRow::holds_every_pair).
  constexpr NativeProcedure holding_every_pair() const {
    NativeProcedure paired = *this;
    paired.row.holds_every_pair = true;
    return paired;
  }
  // The entry naming its list `symbol` `name` in its sentences (KeyRow::named_list).
  constexpr NativeProcedure naming_list(std::string_view symbol, std::string_view name) const {
    NativeProcedure named = *this;
    named.row.named_list = {symbol, name};
    return named;
  }
  // The entry whose time is bounded by its lags `symbol` (KeyRow::lag_setting).
  constexpr NativeProcedure bounded_by_lags(std::string_view symbol, std::string_view name) const {
    NativeProcedure bounded = *this;
    bounded.row.lag_setting = LagSetting{symbol, name};
    return bounded;
  }
  // The entry whose charges follow the request's settings (KeyRow::settings_charges).
  constexpr NativeProcedure charged_by_settings(SettingsCharges charges) const {
    NativeProcedure charged = *this;
    charged.row.settings_charges = charges;
    return charged;
  }
};

namespace kernel_detail {

template <class... P>
constexpr std::size_t arity_of(nuvo::PyResult (*)(P...)) {
  static_assert((std::is_same_v<P, nuvo::PyValue> && ...), "a body takes every argument as a PyValue");
  return sizeof...(P);
}

template <auto Body>
nuvo::PyResult spread(std::span<nuvo::PyValue> args) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return Body(std::move(args[I])...);
  }(std::make_index_sequence<arity_of(Body)>{});
}

}  // namespace kernel_detail

// Panics (a defect of the build) when the body's arity is not the row's:
// its inputs and the flag.
template <auto Body>
constexpr NativeProcedure body(const KeyRow& row) {
  if (row.arity() != kernel_detail::arity_of(Body))
    nuvo::panic("procedure body of " + std::string(row.key) + " takes another number of arguments than its row");
  return {row, &kernel_detail::spread<Body>};
}

template <auto Body>
constexpr NativeProcedure body(std::string_view key, std::initializer_list<Param> inputs,
                               std::optional<Flag> flag = std::nullopt) {
  return body<Body>(KeyRow(key, inputs, flag));
}

}  // namespace time_series
