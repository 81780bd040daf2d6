#pragma once
// The runtime's float arithmetic on plain doubles, for loops that run on a
// list's double storage: the same IEEE operation, the same failure, and the
// work-budget steps the runtime would count, taken in bulk.
#include <cstdint>
#include <expected>
#include <span>
#include <utility>

#include "num/exact_sum.h"
#include "py/budget.h"
#include "py/value.h"

namespace time_series {

// `count` budget steps at once. Past the limit it fails as the step-by-step
// count would have, with the counter left where that one stops. Inline: the
// recursions charge every step.
inline std::expected<void, nuvo::PyError> charge_steps(std::uint64_t count) { return nuvo::budget_steps(count); }

// The failure of an operation that came after `steps` counted steps, charged
// first so that a passed work limit wins as it would step by step.
inline std::unexpected<nuvo::PyError> fail_after(std::uint64_t steps, nuvo::PyError error) {
  if (auto charged = charge_steps(steps); !charged) return std::unexpected(std::move(charged).error());
  return std::unexpected(std::move(error));
}

// math.fsum of the values: the exactly rounded sum.
inline std::expected<double, nuvo::PyError> float_fsum(std::span<const double> values) {
  return nuvo::exact_sum(values);
}

// fsum(values) / len(values), one counted step; no values is ZeroDivision.
std::expected<double, nuvo::PyError> float_mean(std::span<const double> values);

// x ** 2 as the runtime's float power computes it (an overflow fails).
std::expected<double, nuvo::PyError> float_square(double x);

// x / y, failing on a zero divisor as the runtime's float division does.
inline std::expected<double, nuvo::PyError> float_divide(double x, double y) {
  if (y == 0.0) [[unlikely]]
    return std::unexpected(nuvo::zero_division());
  return x / y;
}

}  // namespace time_series
