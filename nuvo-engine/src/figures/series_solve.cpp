/*
 * Spends one budgeted solve on a set of inputs and picks a single series number from its outputs,
 * passing on nothing when no answer comes.
 */
#include "figures/series_solve.h"

#include "figures/resolve.h"

namespace nuvo {

std::optional<double> solved_series_value(EvalBudget& budget, std::span<const NamedInput> inputs,
                                          const SeriesSelector& selector) {
  const std::optional<SolveResult> answer = eval_with_budget(budget, inputs);
  if (!answer) return std::nullopt;
  return series_value(answer_outputs(*budget.model, budget.key, *answer), selector);
}

}  // namespace nuvo
