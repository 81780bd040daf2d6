#include "procedures/memory_bound.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "open_scope_budget.h"
#include "procedures/body_support.h"
#include "procedures/dispatcher.h"

namespace time_series {

namespace {

std::expected<void, nuvo::PyError> check_bound(std::string_view name, std::string_view verb, std::int64_t size,
                                               std::string_view unit, std::int64_t max_size, std::string_view given,
                                               std::string_view because) {
  if (size <= max_size) return {};
  return refuse(nuvo::bound_sentence(name, verb, size, unit, max_size, given, because));
}

// The most lags of at most `k` whose products over n values keep within time.
std::int64_t most_lags(std::int64_t k, std::int64_t n, double lists) {
  return largest_within(0, k, max_lag_products(n), [&](std::int64_t lags) { return lists * lag_products(n, lags); });
}

// The most list values `charges` fit in `budget` bytes, their texts at
// `text_per_value` characters a value. The charges count a list's text up to
// the longest shortest text of a double with its separator; digits written
// past it are held too.
std::int64_t values_in_memory(const ListCharges& charges, std::uint64_t text_per_value, std::uint64_t budget) {
  const std::uint64_t beyond = text_per_value > kTextBytesPerListValue ? text_per_value - kTextBytesPerListValue : 0;
  return static_cast<std::int64_t>(budget / (charges.value_bytes + beyond));
}

// The smallest bound speaks, so that a request within it passes the others:
// the count in time, the count whose texts and charges fit (`by_text`), and
// for a procedure that keeps every pair of its values, the count whose pairs
// fit a heap budget of `heap_bytes`.
ListValuesBound smallest_bound(const KeyRow& row, const ListCharges& charges, std::int64_t by_text,
                               std::uint64_t heap_bytes) {
  const std::int64_t by_pairs =
      row.holds_every_pair ? max_pairwise_length(heap_bytes) : std::numeric_limits<std::int64_t>::max();
  const std::int64_t in_memory = std::min(by_text, by_pairs);
  if (charges.max_values < in_memory) return {charges.max_values, nuvo::kTakesOverHalfAMinute};
  return {in_memory, nuvo::kNeedsOverMemory, by_pairs >= by_text};
}

// The lags of the request, where its row is bounded by lags.
std::optional<std::int64_t> request_lags(const KeyRow& row, const nuvo::NativeInputs& inputs) {
  if (!row.lag_setting) return std::nullopt;
  return whole_setting(inputs, row.lag_setting->symbol, 0, 0, std::numeric_limits<std::int64_t>::max());
}

// The row's charges for the request, its time within that of the most
// values that take its lags, where some series longer than them does.
ListCharges request_charges(const KeyRow& row, const nuvo::NativeInputs& inputs) {
  ListCharges charges = row.charges(inputs);
  if (const std::optional<std::int64_t> lags = request_lags(row, inputs)) {
    const std::int64_t most = most_values_at_lags(*lags);
    if (most > *lags) charges.max_values = std::min(charges.max_values, most);
  }
  return charges;
}

// Refuses lags that no series takes in time, at a series of `values` values
// (the lags below its length that it takes in time): no count of values
// answers them.
std::expected<void, nuvo::PyError> check_lags_at_any_length(const KeyRow& row, const nuvo::NativeInputs& inputs,
                                                            std::int64_t values) {
  const std::optional<std::int64_t> lags = request_lags(row, inputs);
  if (!lags || most_values_at_lags(*lags) > *lags) return {};
  const std::int64_t most = most_lags(std::min(*lags, values - 1), values, 1.0);
  return check_count_time_bound(row.lag_setting->name, *lags, most, values_in(values, "the series"));
}

// A request's list inputs: their symbols, their values together and the
// characters of their texts.
struct GivenLists {
  std::vector<std::string_view> lists;
  std::uint64_t values = 0;
  std::uint64_t text_bytes = 0;
};

GivenLists given_lists(const nuvo::NativeInputs& inputs) {
  GivenLists given;
  for (const auto& [symbol, input] : inputs) {
    if (input.kind() == nuvo::NativeKind::Vector) {
      given.values += input.as_vector().size();
    } else if (input.kind() == nuvo::NativeKind::Matrix) {
      for (const std::vector<double>& matrix_row : input.as_matrix()) given.values += matrix_row.size();
    } else {
      continue;
    }
    given.text_bytes += input.text_bytes();
    given.lists.push_back(symbol);
  }
  return given;
}

// Refuses `total` values of `lists`, their texts `text_bytes` long, past what
// the procedure of `row` takes at the request's `inputs` in `budget`.
std::expected<void, nuvo::PyError> check_lists(const KeyRow& row, const nuvo::NativeInputs& inputs,
                                               std::vector<std::string_view> lists, std::uint64_t total,
                                               std::uint64_t text_bytes, std::uint64_t budget) {
  const ListCharges charges = request_charges(row, inputs);
  const std::uint64_t counted_text = kTextBytesPerListValue * total;
  const std::uint64_t beyond = text_bytes > counted_text ? text_bytes - counted_text : 0;
  std::int64_t max_in_memory = std::numeric_limits<std::int64_t>::max();
  std::string given;
  if (total * charges.value_bytes + beyond > budget) {
    const std::uint64_t text_per_value = beyond > 0 ? (text_bytes + total - 1) / total : 0;
    if (beyond > 0) given = nuvo::characters_a_value(text_per_value, lists.size());
    max_in_memory = values_in_memory(charges, text_per_value, budget);
  }
  const ListValuesBound bound =
      smallest_bound(row, charges, max_in_memory, nuvo::open_scope_budget().value_or(kProgramHeapBytes));
  const auto values = static_cast<std::int64_t>(total);
  if (values <= bound.most) return {};
  NUVO_CHECK(check_lags_at_any_length(row, inputs, values));
  // "x has <n> values; ..." for one list, "the lists f and y have <n> values
  // together; ..." for several.
  return refuse(nuvo::lists_bound_sentence(named_lists(row, std::move(lists)), values, bound.most,
                                           bound.by_text_size ? given : std::string(), bound.because));
}

}  // namespace

std::uint64_t list_charges_budget() {
  const std::optional<std::uint64_t> scope = nuvo::open_scope_budget();
  return scope ? list_charges_budget(*scope) : kWorkingMemoryBytes;
}

std::uint64_t list_charges_budget(std::uint64_t scope_bytes) {
  if (scope_bytes >= kProgramHeapBytes) return kWorkingMemoryBytes;
  return static_cast<std::uint64_t>(static_cast<double>(scope_bytes) *
                                    (static_cast<double>(kWorkingMemoryBytes) / static_cast<double>(kProgramHeapBytes)));
}

std::int64_t max_pairwise_length(std::uint64_t heap_bytes) {
  const std::uint64_t heap = std::min(heap_bytes, kProgramHeapBytes);
  const std::uint64_t pairs = (heap - std::min(kBesidePairsBytes, heap / 4)) / sizeof(double);
  std::uint64_t n = 2;
  while ((n + 1) * n / 2 <= pairs) ++n;
  return static_cast<std::int64_t>(n);
}

std::int64_t largest_within(std::int64_t lo, std::int64_t hi, double budget,
                            const std::function<double(std::int64_t)>& cost) {
  if (hi < lo || cost(lo) > budget) return lo - 1;
  // cost(lo) is within the budget; find the last c whose cost still is.
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo + 1) / 2;
    if (cost(mid) <= budget) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

double lag_products(std::int64_t n, std::int64_t k) {
  if (k >= n) k = n - 1;
  if (k <= 0) return 0.0;
  const auto nf = static_cast<double>(n);
  const auto kf = static_cast<double>(k);
  // The sum of n - j for j = 1..k.
  return kf * nf - kf * (kf + 1.0) / 2.0;
}

double max_lag_products(std::int64_t span) {
  // Measured: 1.2 to 1.5 ns a product up to 4 M values (two lists of 32 MiB,
  // the span and its products), 2 to 4 ns past them on a busy machine.
  constexpr std::int64_t kSpanInCaches = std::int64_t{1} << 22;
  constexpr double kProductsInCaches = 1e10;
  return span <= kSpanInCaches ? kProductsInCaches : kProductsInCaches / 3.0;
}

std::int64_t most_values_at_lags(std::int64_t k) {
  // Within time or not: the products grow with n, the time for them shrinks.
  const auto past_time = [&](std::int64_t n) { return lag_products(n, k) <= max_lag_products(n) ? 0.0 : 1.0; };
  return largest_within(1, std::numeric_limits<std::int64_t>::max() / 2, 0.0, past_time);
}

std::string values_in(std::int64_t n, std::string_view what) {
  return std::to_string(n) + " values in " + std::string(what);
}

std::expected<void, nuvo::PyError> check_memory_bound(std::string_view name, std::int64_t length,
                                                      std::int64_t max_length, std::string_view given) {
  return check_bound(name, nuvo::has_or_have(name), length, " values", max_length, given, nuvo::kNeedsOverMemory);
}

std::expected<void, nuvo::PyError> check_time_bound(std::string_view name, std::int64_t length,
                                                    std::int64_t max_length, std::string_view given) {
  return check_bound(name, nuvo::has_or_have(name), length, " values", max_length, given, nuvo::kTakesOverHalfAMinute);
}

std::expected<void, nuvo::PyError> check_count_time_bound(std::string_view name, std::int64_t value,
                                                          std::int64_t max_value, std::string_view given) {
  return check_bound(name, " is ", value, "", max_value, given, nuvo::kTakesOverHalfAMinute);
}

std::expected<void, nuvo::PyError> check_lag_bound(std::string_view name, std::int64_t k, std::int64_t n,
                                                   double lists) {
  return check_count_time_bound(name, k, most_lags(k, n, lists), values_in(n, "the series"));
}

std::int64_t whole_setting(const nuvo::NativeInputs& inputs, std::string_view symbol, std::int64_t fallback,
                           std::int64_t lo, std::int64_t hi) {
  const auto it = inputs.find(symbol);
  if (it == inputs.end()) return fallback;
  std::int64_t value = fallback;
  if (it->second.kind() == nuvo::NativeKind::Integer) {
    value = it->second.as_integer();
  } else if (it->second.kind() == nuvo::NativeKind::Number) {
    const double x = it->second.as_number();
    if (!(x >= static_cast<double>(lo) && x <= static_cast<double>(hi)) || x != std::trunc(x)) return fallback;
    value = static_cast<std::int64_t>(x);
  }
  return std::clamp(value, lo, hi);
}

std::vector<std::string_view> named_lists(const KeyRow& row, std::vector<std::string_view> lists) {
  if (lists.size() == 1 && lists.front() == row.named_list.symbol) lists.front() = row.named_list.name;
  return lists;
}

std::vector<std::string_view> procedure_list_names(std::string_view key, std::vector<std::string_view> lists) {
  const NativeProcedure* procedure = native_table().find(key);
  return procedure == nullptr ? lists : named_lists(procedure->row, std::move(lists));
}

std::expected<void, nuvo::PyError> check_list_inputs(const KeyRow& row, const nuvo::NativeInputs& inputs,
                                                     std::uint64_t budget) {
  GivenLists given = given_lists(inputs);
  return check_lists(row, inputs, std::move(given.lists), given.values, given.text_bytes, budget);
}

std::optional<std::string> procedure_lists_refusal(std::string_view key, const nuvo::NativeInputs& inputs,
                                                   std::vector<std::string_view> lists, std::uint64_t values,
                                                   std::uint64_t text_bytes) {
  const NativeProcedure* procedure = native_table().find(key);
  if (procedure == nullptr) return std::nullopt;
  GivenLists given = given_lists(inputs);
  given.lists.insert(given.lists.end(), lists.begin(), lists.end());
  auto fits = check_lists(procedure->row, inputs, std::move(given.lists),
                          given.values + values, given.text_bytes + text_bytes, list_charges_budget());
  if (fits) return std::nullopt;
  return std::move(fits.error().message);
}

std::optional<ListValuesBound> list_values_bound(std::string_view key, const nuvo::NativeInputs& settings,
                                                 std::uint64_t text_per_value, std::uint64_t scope_bytes) {
  const NativeProcedure* procedure = native_table().find(key);
  if (procedure == nullptr) return std::nullopt;
  const ListCharges charges = request_charges(procedure->row, settings);
  return smallest_bound(procedure->row, charges, values_in_memory(charges, text_per_value, list_charges_budget(scope_bytes)),
                        scope_bytes);
}

}  // namespace time_series
