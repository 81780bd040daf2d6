/*
 * Judges the size and sign of a formula's value, even where the value itself would leave the range
 * of a double, and whether that size can be relied on. The estimates walk the formula tree in
 * base-10 logarithms: products add them, powers multiply them by the exponent, exp takes its size
 * from its argument, and other nodes are evaluated directly. The certainty checks take the same
 * path and weigh the evaluation's error bound against the size. An empty estimate means undecided,
 * not zero.
 */
#include "expr/formula_analysis.h"

#include <cmath>
#include <limits>
#include <vector>

#include "num/logs.h"

namespace nuvo {

namespace {

using N = FormulaNode;

// The natural logarithm of 10. Dividing the argument of exp by it gives the decades of the result:
// exp(1000) overflows a double, yet its estimate is 1000 / 2.302585 = 434.29.
constexpr double kLn10 = 2.302585092994046;

// An exp call, whose argument gives its size without evaluating it.
const FormulaNode* exp_argument(const FormulaNode& node) {
  const auto* call = std::get_if<N::Call>(&node.node);
  if (call == nullptr || call->function != FunctionKind::Exp || call->args.empty()) return nullptr;
  return &call->args.front();
}

// A value with an imaginary part of exactly 0 and a finite real part.
std::optional<double> real_finite(const FormulaNode& node, const FormulaValues& values) {
  const auto z = eval_formula_complex(node, values);
  if (!z || z->im != 0 || !std::isfinite(z->re)) return std::nullopt;
  return z->re;
}

// A value of exactly 0 has no sign and gives nothing, just like one that cannot be evaluated.
std::optional<int> sign_of_value(const FormulaNode& node, const FormulaValues& values) {
  const std::optional<double> x = real_finite(node, values);
  if (!x || *x == 0) return std::nullopt;
  return *x > 0 ? 1 : -1;
}

// The estimate of a sum: one term larger than every other by more than 17
// decades decides it, since the others are below double precision.
std::optional<double> sum_estimate(const N::Sum& sum, const FormulaValues& values) {
  if (sum.terms.empty()) return std::nullopt;
  std::vector<double> estimates;
  estimates.reserve(sum.terms.size());
  for (const FormulaNode& term : sum.terms) {
    // One term without an estimate, such as a constant 0, leaves the whole sum undecided.
    const std::optional<double> l = log10_estimate(term, values);
    if (!l) return std::nullopt;
    estimates.push_back(*l);
  }
  double top = -std::numeric_limits<double>::infinity();
  for (double l : estimates) top = std::fmax(top, l);
  double second = -std::numeric_limits<double>::infinity();
  int at_top = 0;
  for (double l : estimates) {
    if (l == top) ++at_top;
    else if (l < top) second = std::fmax(second, l);
  }
  // Estimates 400 and 380 give 400, as 20 decades lie between them; 400 and 390 give nothing. Two
  // equal leading terms might cancel, so a tie is left undecided too. A single term passes,
  // because second is still minus infinity.
  if (at_top == 1 && top - second > 17) return top;
  return std::nullopt;
}

}  // namespace

bool value_is_certain(const FormulaNode& node, const FormulaValues& values) {
  const auto v = eval_formula_bounded(node, values);
  if (!v || !std::isfinite(v->re) || !std::isfinite(v->im) || !std::isfinite(v->bound)) return false;
  const double m = modulus({v->re, v->im});
  // The error may reach half the modulus: a value of 4 passes with a bound of 2 and fails with
  // 2.1. A value of 0 passes only with a bound of 0.
  return v->bound <= 0.5 * m || (m == 0 && v->bound == 0);
}

std::optional<double> log10_abs(const FormulaNode& node, const FormulaValues& values) {
  const auto z = eval_formula_complex(node, values);
  if (!z || !std::isfinite(z->re) || !std::isfinite(z->im)) return std::nullopt;
  const double m = modulus(*z);
  // Zero has no logarithm; the negated test would turn away a NaN as well.
  if (!(m > 0)) return std::nullopt;
  return log10_f64(m);
}

bool magnitude_certain(const FormulaNode& node, const FormulaValues& values) {
  if (const auto* sum = std::get_if<N::Sum>(&node.node)) {
    if (value_is_certain(node, values)) return true;
    // A sum not certain by its own value needs an estimate and, on top of that, certainty for each
    // term, even those far too small to matter.
    if (!log10_estimate(node, values)) return false;
    for (const FormulaNode& term : sum->terms)
      if (!magnitude_certain(term, values)) return false;
    return true;
  }
  if (const auto* product = std::get_if<N::Product>(&node.node)) {
    for (const FormulaNode& factor : product->factors)
      if (!magnitude_certain(factor, values)) return false;
    return true;
  }
  if (const auto* power = std::get_if<N::Power>(&node.node)) {
    const auto e = eval_formula_bounded(*power->exponent, values);
    if (!e || e->im != 0 || !std::isfinite(e->re) || !std::isfinite(e->bound)) return false;
    if (!magnitude_certain(*power->base, values)) return false;
    // A base can be certain and still have no estimate, as an exact 0 does; h = 0 then makes the
    // shift below 0.
    const double h = log10_estimate(*power->base, values).value_or(0.0);
    // The estimate is e * h, so an error in the exponent shifts it by bound * |h| decades. Allowed
    // is half a decade, or 1e-9 of the estimate once that is larger (beyond 5e8 decades). With e =
    // 1000 and h = 2, a bound of 0.2 shifts by 0.4 and passes, while 0.3 shifts by 0.6 and fails.
    return std::fmax(1e-9 * std::fabs(e->re * h), 0.5) >= e->bound * std::fabs(h);
  }
  if (const FormulaNode* arg = exp_argument(node)) {
    const auto x = eval_formula_bounded(*arg, values);
    if (!x || x->im != 0 || !std::isfinite(x->re) || !std::isfinite(x->bound)) return false;
    // The same tolerance as for a power, with the argument's error turned into decades: up to 5e8
    // decades the bound may reach 0.5 * kLn10, about 1.15.
    return std::fmax(1e-9 * std::fabs(x->re / kLn10), 0.5) >= x->bound / kLn10;
  }
  return value_is_certain(node, values);
}

std::optional<double> log10_estimate(const FormulaNode& node, const FormulaValues& values) {
  if (const auto* sum = std::get_if<N::Sum>(&node.node)) {
    // Direct evaluation comes first because it sees terms cancel; the dominating term is only
    // asked when the value is zero, not finite or not available.
    if (const auto l = log10_abs(node, values)) return l;
    return sum_estimate(*sum, values);
  }
  if (const auto* product = std::get_if<N::Product>(&node.node)) {
    double total = 0.0;
    for (const FormulaNode& factor : product->factors) {
      const std::optional<double> l = log10_estimate(factor, values);
      if (!l) return std::nullopt;
      // Adding logarithms avoids the overflow of the product: 1e200 times 1e200 gives 200 + 200 =
      // 400.
      total += *l;
    }
    return total;
  }
  if (const auto* power = std::get_if<N::Power>(&node.node)) {
    const std::optional<double> p = real_finite(*power->exponent, values);
    if (!p) return std::nullopt;
    const std::optional<double> l = log10_estimate(*power->base, values);
    if (!l) return std::nullopt;
    return *p * *l;
  }
  if (const FormulaNode* arg = exp_argument(node)) {
    const std::optional<double> x = real_finite(*arg, values);
    if (!x) return std::nullopt;
    return *x / kLn10;
  }
  return log10_abs(node, values);
}

std::optional<int> sign_estimate(const FormulaNode& node, const FormulaValues& values) {
  if (const auto* sum = std::get_if<N::Sum>(&node.node)) {
    if (const auto s = sign_of_value(node, values)) return s;
    const std::optional<double> l = log10_estimate(node, values);
    if (!l) return std::nullopt;
    // When the sum's estimate came from its dominating term, it is that term's own double
    // unchanged, so the exact comparison finds the term again and its sign becomes the sum's.
    for (const FormulaNode& term : sum->terms)
      if (const auto t = log10_estimate(term, values); t && *t == *l) return sign_estimate(term, values);
    return std::nullopt;
  }
  if (const auto* product = std::get_if<N::Product>(&node.node)) {
    int sign = 1;
    for (const FormulaNode& factor : product->factors) {
      const std::optional<int> s = sign_estimate(factor, values);
      if (!s) return std::nullopt;
      sign *= *s;
    }
    return sign;
  }
  if (const auto* power = std::get_if<N::Power>(&node.node)) {
    const std::optional<int> base = sign_estimate(*power->base, values);
    if (!base) return std::nullopt;
    if (*base > 0) return 1;
    const auto e = eval_formula_complex(*power->exponent, values);
    // A negative base has a real sign only under a whole exponent: (-2)^4 gives 1, (-2)^3 gives -1
    // and (-2)^0.5 gives nothing. For -3 fmod returns -1, which is not 0 either, so negative odd
    // exponents count as odd.
    if (!e || e->im != 0 || e->re != std::trunc(e->re)) return std::nullopt;
    return std::fmod(e->re, 2.0) == 0 ? 1 : -1;
  }
  // exp of a real argument is above zero, so the argument is not evaluated, however large it is.
  if (exp_argument(node) != nullptr) return 1;
  return sign_of_value(node, values);
}

bool contains_log1p(const FormulaNode& node) {
  if (const auto* sum = std::get_if<N::Sum>(&node.node)) {
    for (const FormulaNode& term : sum->terms)
      if (contains_log1p(term)) return true;
    return false;
  }
  if (const auto* product = std::get_if<N::Product>(&node.node)) {
    for (const FormulaNode& factor : product->factors)
      if (contains_log1p(factor)) return true;
    return false;
  }
  if (const auto* power = std::get_if<N::Power>(&node.node))
    return contains_log1p(*power->base) || contains_log1p(*power->exponent);
  // Arguments of other calls are searched as well, so a Log1p inside an Exp is found; a node of
  // none of these kinds has nothing below it to search.
  if (const auto* call = std::get_if<N::Call>(&node.node)) {
    if (call->function == FunctionKind::Log1p) return true;
    for (const FormulaNode& arg : call->args)
      if (contains_log1p(arg)) return true;
  }
  return false;
}

}  // namespace nuvo
