/*
 * Takes a reading of the work-step counter and of the caller's clock on each side of a solve and
 * returns the answer with both differences; a clock that runs backwards counts as 0 ms.
 */
#include "engine/timed_solve.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "py/budget.h"

namespace nuvo {

GivenAnswer timed_solve(const Model& model, const Request& request, SolveClock clock) {
  std::optional<std::string_view> target;
  if (request.target) target = *request.target;
  const std::uint64_t before = budget_counter();
  const auto start = clock();
  SolveResult answer = solve_capability(model, request.key, request.inputs, target);
  const std::chrono::duration<double, std::milli> took = clock() - start;
  return GivenAnswer{std::move(answer), budget_counter() - before, std::max(took.count(), 0.0)};
}

}  // namespace nuvo
