#pragma once
// The bounds on a computation's working memory and time: an input whose
// length would make it pass 1 GB, or take more than about half a minute, is
// refused before anything is allocated or computed. Each procedure whose work grows faster than its
// input estimates that work from the input sizes and finds, with
// largest_within, the largest size it accepts. The heap budget
// (heap_budget.h) holds the memory bound whatever these estimates miss.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/list_budget.h"
#include "pack/native_result.h"
#include "procedures/key_row.h"
#include "py/value.h"

namespace time_series {

inline constexpr std::uint64_t kWorkingMemoryBytes = nuvo::kRequestMemoryBytes;

// The most bytes of a list's text a value's charge counts: the longest
// shortest text of a double ("-1.2345678901234567e-308") with its ", ".
inline constexpr std::uint64_t kTextBytesPerListValue = 26;

// What a request's lists are charged against before it runs: its 1 GB, of
// which a developer program's heap budget is all but kProgramResidentBytes;
// in a smaller heap budget scope (the window's job, beside the rest of the
// window), that budget in the same proportion, so that the count a list is
// refused with there is one the same scope answers.
std::uint64_t list_charges_budget();

// The same for a heap budget scope of `scope_bytes`.
std::uint64_t list_charges_budget(std::uint64_t scope_bytes);

// The most list values a request's lists may hold together, why more are
// refused (nuvo::kNeedsOverMemory or nuvo::kTakesOverHalfAMinute), and
// whether that count follows the characters a value of their texts (not for
// a procedure held by its pairs, nor by time).
struct ListValuesBound {
  std::int64_t most;
  std::string_view because;
  bool by_text_size = false;
};

// The count check_list_inputs names for a request of the procedure `key`
// with `settings` (its inputs other than its lists) in a heap budget scope of
// `scope_bytes`, its lists' texts at `text_per_value` characters a value:
// for a program that holds a list's text apart from the request and asks
// before it sends one. Nothing for a key without a procedure.
std::optional<ListValuesBound> list_values_bound(std::string_view key, const nuvo::NativeInputs& settings,
                                                 std::uint64_t text_per_value, std::uint64_t scope_bytes);

// `lists` as the procedure of `row` names them in its sentences: its named
// list alone by its name ("the series"), any other list or several by their
// symbols.
std::vector<std::string_view> named_lists(const KeyRow& row, std::vector<std::string_view> lists);

// named_lists for the procedure `key`; `lists` as they are for a key without one.
std::vector<std::string_view> procedure_list_names(std::string_view key, std::vector<std::string_view> lists);

// check_list_inputs' refusal of the procedure `key`'s lists, read without
// being held (`values` values, their texts `text_bytes` long), beside its
// other `inputs`; nothing for a key without a procedure.
std::optional<std::string> procedure_lists_refusal(std::string_view key, const nuvo::NativeInputs& inputs,
                                                   std::vector<std::string_view> lists, std::uint64_t values,
                                                   std::uint64_t text_bytes);

// Refuses list inputs whose values together, at the bytes each the row
// charges for the request's settings (KeyRow::charges, KeyRow::lag_setting),
// would pass the bound: one list by its name (named_lists), several as "the
// lists f and y have <total> values together; ...". Text of more characters a
// value than kTextBytesPerListValue is charged them too, and the refusal says
// so. Pairwise procedures are held to max_pairwise_length too; lists past what
// the charges work through in time are refused as taking more than about half
// a minute; lags no series takes in time are refused first (check_lag_bound).
// The charges count against `budget`.
std::expected<void, nuvo::PyError> check_list_inputs(const KeyRow& row, const nuvo::NativeInputs& inputs,
                                                     std::uint64_t budget = kWorkingMemoryBytes);

// The whole number a setting of the request holds, taken within [lo, hi]
// (the body refuses any other with its own sentence); `fallback` where the
// request leaves it out or it is no whole number.
std::int64_t whole_setting(const nuvo::NativeInputs& inputs, std::string_view symbol, std::int64_t fallback,
                           std::int64_t lo, std::int64_t hi);

// A developer program's heap budget for a request.
inline constexpr std::uint64_t kProgramHeapBytes = kWorkingMemoryBytes - nuvo::kProgramResidentBytes;

// The room a computation that keeps pairs of doubles leaves for the series
// and the rest of the request: this, or a quarter of a smaller heap budget.
inline constexpr std::uint64_t kBesidePairsBytes = std::uint64_t{64} << 20;

// The largest n whose n (n - 1) / 2 pairs of doubles fit in a heap budget of
// `heap_bytes` (at most a program's, kProgramHeapBytes) less the room beside
// them.
std::int64_t max_pairwise_length(std::uint64_t heap_bytes);

// The largest c in [lo, hi] whose cost(c) is at most `budget`, for a cost
// that grows with c; lo - 1 when even cost(lo) is above the budget.
std::int64_t largest_within(std::int64_t lo, std::int64_t hi, double budget,
                            const std::function<double(std::int64_t)>& cost);

// The products of a series of n values with itself at the lags 1..k: the
// inner work of every autocorrelation list.
double lag_products(std::int64_t n, std::int64_t k);

// The most lag products (a product and its share of an exact sum) that a
// computation may take over spans of `span` values each: about 1.3 ns a
// product while a span stays in the caches, three times that past them
// (measured: 13.4 M values at 745 lags took 80 s), twice over (the answer
// and its self-check), so some 25 s.
double max_lag_products(std::int64_t span);

// The most values of a series whose autocorrelations at the lags 1..k keep
// within max_lag_products (check_lag_bound); at most k where no series
// longer than k lags takes them in time.
std::int64_t most_values_at_lags(std::int64_t k);

// "20000 values in the series": what a bound on another input depends on.
std::string values_in(std::int64_t n, std::string_view what);

// Refuses a `length` beyond `max_length` with one sentence naming the input,
// its length and the largest length accepted: "<name> has <length> values;
// this computation accepts at most <max_length>, as more would need over
// 1 GB of memory" ("the measurements have ..." for a list named in the
// plural). A `given` text ("20000 values in the series") names what
// the bound depends on: "...; with <given> this computation accepts ...".
std::expected<void, nuvo::PyError> check_memory_bound(std::string_view name, std::int64_t length,
                                                      std::int64_t max_length, std::string_view given = {});

// The same for a bound on time: "..., as more would take more than about
// half a minute".
std::expected<void, nuvo::PyError> check_time_bound(std::string_view name, std::int64_t length,
                                                    std::int64_t max_length, std::string_view given = {});

// The same for a count that is no list (a lag, a window, a number of lags):
// "<name> is <value>; with <given> this computation accepts at most
// <max_value>, as more would take more than about half a minute".
std::expected<void, nuvo::PyError> check_count_time_bound(std::string_view name, std::int64_t value,
                                                          std::int64_t max_value, std::string_view given);

// check_count_time_bound for a lag k (or a number of lags) of a series of n
// values whose autocorrelations at `lists` times the lags 1..k would take
// more than max_lag_products(n) products.
std::expected<void, nuvo::PyError> check_lag_bound(std::string_view name, std::int64_t k, std::int64_t n,
                                                   double lists = 1.0);

}  // namespace time_series
