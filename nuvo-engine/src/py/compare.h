#pragma once
// Equality, ordering, identity and membership. Equality never fails: what cannot
// be compared is not equal. There is no hashing anywhere: lookups scan with
// values_equal, so any value can be a key.
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "py/budget.h"
#include "py/value.h"

namespace nuvo {

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };
// Unordered (a NaN took part) is the empty optional.
using PartialOrdering = std::optional<Ordering>;

bool values_equal(const PyValue& a, const PyValue& b);
std::expected<Ordering, PyError> compare_values(const PyValue& a, const PyValue& b);
std::expected<PartialOrdering, PyError> compare_exact(const PyValue& a, const PyValue& b);
std::optional<std::pair<std::int64_t, std::int64_t>> int_pair(const PyValue& a, const PyValue& b);

std::expected<bool, PyError> py_lt_slow(const PyValue& a, const PyValue& b);
std::expected<bool, PyError> py_le_slow(const PyValue& a, const PyValue& b);

// a < b; counts one work-budget step first.
inline std::expected<bool, PyError> py_lt(const PyValue& a, const PyValue& b) {
  if (auto step = budget_step(); !step) [[unlikely]]
    return std::unexpected(std::move(step).error());
  if (a.is(Kind::Float) && b.is(Kind::Float)) return a.as_float() < b.as_float();
  if (a.is(Kind::Int) && b.is(Kind::Int)) return a.as_int() < b.as_int();
  return py_lt_slow(a, b);
}

// a <= b; counts one work-budget step first.
inline std::expected<bool, PyError> py_le(const PyValue& a, const PyValue& b) {
  if (auto step = budget_step(); !step) [[unlikely]]
    return std::unexpected(std::move(step).error());
  if (a.is(Kind::Float) && b.is(Kind::Float)) return a.as_float() <= b.as_float();
  if (a.is(Kind::Int) && b.is(Kind::Int)) return a.as_int() <= b.as_int();
  return py_le_slow(a, b);
}

bool py_is(const PyValue& a, const PyValue& b);
std::expected<bool, PyError> py_contains(const PyValue& container, const PyValue& item);
std::vector<PyValue> distinct_values(std::vector<PyValue> items);

}  // namespace nuvo
