#pragma once
// A row of the dispatcher's key table: a procedure key of the model, the
// inputs its body takes in order (optional ones with the default passed when
// the request leaves them out) and, for bodies that serve two keys, the flag
// that tells the two apart. Each family's table (families.h) holds the rows
// of its keys, each with its body.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "engine/list_budget.h"
#include "pack/native_result.h"
#include "panic.h"
#include "py/value.h"

namespace time_series {

// The default of an optional input, with its exact runtime kind: int 1 is
// never the float 1.0.
struct Default {
  enum class Kind : std::uint8_t { None, Int, Float, Str };
  Kind kind = Kind::None;
  std::int64_t integer = 0;
  double real = 0.0;
  std::string_view text;
};

// A new runtime value equal to the default.
nuvo::PyValue default_value(const Default& fallback);

struct Param {
  std::string_view symbol;
  bool required = true;
  Default fallback;  // used only when not required
};

constexpr Param req(std::string_view symbol) { return {symbol, true, {}}; }
constexpr Param opt_none(std::string_view symbol) { return {symbol, false, {}}; }
constexpr Param opt_int(std::string_view symbol, std::int64_t value) {
  return {symbol, false, {Default::Kind::Int, value, 0.0, {}}};
}
constexpr Param opt_float(std::string_view symbol, double value) {
  return {symbol, false, {Default::Kind::Float, 0, value, {}}};
}
constexpr Param opt_str(std::string_view symbol, std::string_view value) {
  return {symbol, false, {Default::Kind::Str, 0, 0.0, value}};
}

// The bool passed after the last input to a body shared by two keys, under a
// private parameter name.
struct Flag {
  std::string_view name;
  bool value;
};

inline constexpr std::size_t kMaxParams = 8;

// What a request's list values cost it: the bytes each holds at the
// procedure's peak, and the most of them it works through in about half a
// minute.
struct ListCharges {
  std::uint64_t value_bytes;
  std::int64_t max_values;
};

// A list input and the name the procedure's sentences give it.
struct ListName {
  std::string_view symbol;
  std::string_view name;
};

// A setting that is a number of lags of the list's autocorrelations
// (check_lag_bound), and the name its sentences give it.
struct LagSetting {
  std::string_view symbol;
  std::string_view name;
};

struct KeyRow;

// The charges of a request whose settings (a season length, an order, a
// window) change them, from its row's.
using SettingsCharges = ListCharges (*)(const KeyRow& row, const nuvo::NativeInputs& inputs);

struct KeyRow {
  std::string_view key;
  std::array<Param, kMaxParams> params{};
  std::size_t count = 0;
  std::optional<Flag> flag;
  // What the procedure holds per value of its list inputs at its peak: the
  // request's text and packed numbers, the lists made of them for the body's
  // two runs (the answer and its self-check), its working and result lists
  // and the answer's text. It gives the early refusal of a list too long its
  // count; the heap budget holds whatever a request holds. A procedure that
  // holds more than reading a request does was measured at its bound on
  // ordinary series, series dominated by their level and series far in scale,
  // and is charged the most with some room above.
  std::uint64_t list_value_bytes = nuvo::kLeastBytesPerListValue;
  // The most list values the procedure works through in about half a
  // minute, for one whose time at its memory bound is longer.
  std::int64_t max_list_values = std::numeric_limits<std::int64_t>::max();
  // The procedure keeps a double for every pair of its list's values: its
  // count in memory is then the most values whose pairs fit the heap budget.
  bool holds_every_pair = false;
  // Where the request's settings change the two above: the row's are then
  // the example's, and this gives the request's.
  SettingsCharges settings_charges = nullptr;
  // The list its sentences name in words: a refusal of that list alone (its
  // count, its memory) names it so, as the body's own sentences do.
  ListName named_list{"x", "the series"};
  // The lags that bound the list's time: the count a list is refused with is
  // one whose series takes them in time, and lags that no series takes in
  // time are refused before any count of the list.
  std::optional<LagSetting> lag_setting;

  constexpr KeyRow(std::string_view row_key, std::initializer_list<Param> inputs,
                   std::optional<Flag> shared_flag = std::nullopt)
      : key(row_key), count(inputs.size()), flag(shared_flag) {
    if (inputs.size() > kMaxParams) nuvo::panic("too many inputs in a key-table row");
    std::size_t i = 0;
    for (const Param& p : inputs) params[i++] = p;
  }

  constexpr std::span<const Param> inputs() const { return {params.data(), count}; }
  // The charges of a request with these inputs.
  ListCharges charges(const nuvo::NativeInputs& inputs) const {
    if (settings_charges != nullptr) return settings_charges(*this, inputs);
    return {list_value_bytes, max_list_values};
  }
  // The number of arguments the body receives: the inputs and the flag.
  constexpr std::size_t arity() const { return count + (flag ? 1 : 0); }
};

}  // namespace time_series
