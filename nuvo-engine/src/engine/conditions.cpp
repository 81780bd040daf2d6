/*
 * Decides whether a procedure accepts its inputs: each condition's formula is reduced to one real
 * number, that number is compared with zero, and the first condition that fails becomes the
 * rejection, so later ones are not evaluated.
 */
#include "engine/conditions.h"

#include <cmath>
#include <limits>

#include "expr/formula_eval.h"

namespace nuvo {

namespace {

// The formula's real value; NaN when it fails or is not real.
double real_value(const FormulaNode& formula, const NumberTable& numbers) {
  const auto z = eval_formula_complex(formula, numbers);
  if (z && is_nearly_real(*z)) return z->re;
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

bool condition_holds(const Condition& condition, const NumberTable& numbers) {
  const double x = real_value(condition.diff, numbers);
  const std::string& op = condition.op;
  // NaN fails every comparison below.
  if (op == ">") return x > 0;
  if (op == "<") return x < 0;
  if (op == ">=") return x >= 0;
  if (op == "<=") return x <= 0;
  // The tolerance is absolute, so a rounding remainder such as 5.6e-17 from 0.1 + 0.2 - 0.3 counts
  // as zero. NaN fails here too, which a plain x != 0 would let through.
  if (op == "!=") return std::fabs(x) > 1e-12;
  return false;
}

std::optional<SolveResult> check_conditions(const Procedure& procedure, const NumberTable& numbers,
                                            const std::vector<SiPair>& si) {
  for (const Condition& condition : procedure.conditions)
    if (!condition_holds(condition, numbers))
      return reject_answer(procedure, si, "the condition " + condition.text + " does not hold for these inputs");
  return std::nullopt;
}

}  // namespace nuvo
