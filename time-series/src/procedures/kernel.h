#pragma once
// Procedure bodies as the dispatcher calls them. A body is written as a
// function of one PyValue per argument, in key-table order, and returns a
// dict keyed by the procedure's output symbols or a PyError (of kind Value,
// with one sentence for the user, when it refuses its inputs). `body<F>(key)`
// makes the entry that registers F for a key.
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "procedures/key_table.h"
#include "py/value.h"

namespace time_series {

// Takes the arguments over (they are moved from).
using ProcedureKernel = nuvo::PyResult (*)(std::span<nuvo::PyValue> args);

struct BodyEntry {
  std::string_view key;
  ProcedureKernel kernel;
  std::size_t arity;  // checked against the key's row when the table is built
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

template <auto Body>
constexpr BodyEntry body(std::string_view key) {
  return {key, &kernel_detail::spread<Body>, kernel_detail::arity_of(Body)};
}

// A key's row with its body; the body is null until its family registers it.
struct NativeProcedure {
  const KeyRow* row = nullptr;
  ProcedureKernel kernel = nullptr;
};

}  // namespace time_series
