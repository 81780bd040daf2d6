/*
 * Computes a procedure's outputs from their formulas and measures how well its equations hold for
 * inputs and outputs together. The outputs come first, and one that fails ends the work with its
 * own answer. The equations then read a table holding both, and their largest term becomes the
 * residual.
 */
#include "engine/formula_outputs.h"

#include <cmath>
#include <limits>

#include "engine/formula_quantity.h"
#include "expr/formula_analysis.h"
#include "expr/formula_eval.h"

namespace nuvo {

namespace {

using OutputValue = std::expected<double, SolveResult>;

OutputValue output_value(const Procedure& procedure, const OutputSpec& output, const NumberTable& numbers,
                         const std::vector<SiPair>& si) {
  if (!output.expr) return std::unexpected(defect_answer());
  const auto z = eval_formula_complex(*output.expr, numbers);
  if (!z || !std::isfinite(z->re) || !std::isfinite(z->im)) return std::unexpected(defect_answer());
  if (!is_nearly_real(*z))
    return std::unexpected(reject_answer(procedure, si, output.symbol + " has no real value for these inputs"));
  // A zero or subnormal result may be a true zero or an underflow, and the logarithm estimate
  // tells them apart. An estimate of -400.3 is refused as "about 1e-401"; without a finite
  // estimate below -307 the value stands.
  if (z->re == 0 || std::fabs(z->re) < std::numeric_limits<double>::min()) {
    const std::optional<double> l = log10_estimate(*output.expr, numbers);
    if (l && std::isfinite(*l) && *l < -307)
      return std::unexpected(reject_answer(
          procedure, si,
          "with these inputs, " + output.symbol + " comes out at about 1e" + decade_text(*l) +
              ", smaller than the smallest number this program can represent (about 1e-308): it is effectively "
              "zero"));
  }
  return z->re + 0.0;  // no negative zero
}

// |lhs - rhs| / max(|lhs| + |rhs|, 1); +inf when a side cannot be evaluated.
double equation_term(const Equation& equation, const NumberTable& values) {
  const auto lhs = eval_formula_complex(equation.lhs, values);
  const auto rhs = eval_formula_complex(equation.rhs, values);
  if (!lhs || !rhs) return std::numeric_limits<double>::infinity();
  const double difference = modulus({lhs->re - rhs->re, lhs->im - rhs->im});
  // The lower bound of 1 makes the measure absolute for small sides: 1e-9 against 2e-9 gives 1e-9,
  // not a third. Sides 100 and 101 give 1/201.
  return difference / std::fmax(modulus(*lhs) + modulus(*rhs), 1.0);
}

}  // namespace

std::expected<FormulaOutputs, SolveResult> formula_outputs(const Model& model, const Procedure& procedure,
                                                           const NumberTable& numbers,
                                                           const std::vector<SiPair>& si) {
  FormulaOutputs out;
  // This copy gains the outputs for the equations, while output formulas read only `numbers` and
  // so cannot depend on one another.
  NumberTable values = numbers;
  for (const OutputSpec& output : procedure.outputs) {
    const OutputValue x = output_value(procedure, output, numbers, si);
    if (!x) return std::unexpected(x.error());
    out.rows.push_back(ValueRow{output.symbol, Json::real(*x), kind_unit(model, output.kind)});
    values.insert_or_assign(output.symbol, *x);
  }
  for (const Equation& equation : procedure.equations) {
    const double term = equation_term(equation, values);
    if (!std::isnan(term)) out.residual = std::fmax(out.residual, term);
  }
  return out;
}

}  // namespace nuvo
