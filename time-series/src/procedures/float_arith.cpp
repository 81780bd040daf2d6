#include "procedures/float_arith.h"

#include <vector>

#include "py/budget.h"
#include "py/builtins.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

std::expected<void, PyError> charge_steps(std::uint64_t count) {
  if (count == 0) return {};
  WorkBudget& budget = work_budget;
  if (budget.limit >= budget.counter && budget.limit - budget.counter >= count) [[likely]] {
    budget.counter += count;
    return {};
  }
  // One by one, the step that first passes the limit fails and counts itself.
  budget.counter = budget.limit < budget.counter ? budget.counter + 1 : budget.limit + 1;
  budget.exceeded = true;
  return std::unexpected(work_limit_error());
}

std::expected<double, PyError> exact_sum(std::span<const double> values) {
  std::vector<PyValue> items;
  items.reserve(values.size());
  for (const double v : values) items.push_back(make_float(v));
  NUVO_TRY(sum, py_fsum(make_list(std::move(items))));
  return sum.as_float();
}

std::expected<double, PyError> float_mean(std::span<const double> values) {
  NUVO_TRY(total, exact_sum(values));
  NUVO_CHECK(charge_steps(1));
  return float_divide(total, static_cast<double>(values.size()));
}

std::expected<double, PyError> float_square(double x) {
  NUVO_TRY(square, float_pow(x, 2.0));
  return square.as_float();
}

}  // namespace time_series
