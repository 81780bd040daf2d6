/*
 * Solves a relation for one target from the closed forms stored for it. Each form is evaluated
 * with the known values, exchanged for an equivalent tree where that one is numerically better,
 * refined by Newton steps and checked against the whole relation. What the forms show is gathered
 * in one Findings, which solve_for_target turns into a single value with an error or into the most
 * telling reason for having none. Rounding bounds travel along with the values and decide when a
 * number counts as zero, as accurate enough or as a root.
 */
#include "engine/relation_root.h"

#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "expr/formula_analysis.h"
#include "num/logs.h"

namespace nuvo {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSmallestNormal = 2.2250738585072014e-308;  // 2^-1022
constexpr int kNewtonSteps = 6;

// A rule other than these two forbids nothing, and a NaN breaks no rule. Zero is allowed by
// "nonnegative" but not by "positive".
bool breaks_rule(std::string_view rule, double v) {
  if (rule == "nonnegative") return v < 0;
  if (rule == "positive") return v <= 0;
  return false;
}

bool is_finite(ComplexValue z) { return std::isfinite(z.re) && std::isfinite(z.im); }

std::optional<ComplexValue> finite_value(const FormulaNode& node, const FormulaValues& values) {
  const auto z = eval_formula_complex(node, values);
  if (!z || !is_finite(*z)) return std::nullopt;
  return *z;
}

// The form's tree whose magnitude is certain: the main tree, else the first
// such variant.
const FormulaNode* certain_tree(const RelationForm& form, const FormulaValues& values) {
  // The result points into `form`, which must outlive it. The form's `alt` is not considered.
  if (magnitude_certain(form.form, values)) return &form.form;
  for (const FormulaNode& variant : form.variants)
    if (magnitude_certain(variant, values)) return &variant;
  return nullptr;
}

// What the forms of one target have shown so far; the flags are sticky and
// keep the last values written.
struct Findings {
  // Parallel to `errors`: entry i of one belongs to entry i of the other, so both are pushed
  // together.
  std::vector<double> accepted;
  std::vector<double> errors;
  std::vector<double> excluded;
  std::optional<double> beyond;                  // log10 of a size outside the double range
  std::optional<std::pair<int, double>> sign;    // a forbidden sign with its log10
  bool doubtful = false;
};

// A form none of whose trees has a finite value: the true value may overflow.
void analyse_non_finite(const RelationForm& form, const FormulaValues& values, std::string_view rule,
                        Findings& found) {
  const FormulaNode* p = certain_tree(form, values);
  if (p == nullptr) {
    if (contains_log1p(form.form)) found.doubtful = true;
    return;
  }
  const std::optional<double> l = log10_estimate(*p, values);
  // The largest double has a log10 of about 308.25. The negated comparison also leaves on a NaN
  // estimate.
  if (!l || !(*l > 307)) return;
  const std::optional<int> s = sign_estimate(*p, values);
  if (!s) {
    found.doubtful = true;
  } else if (rule == "nonnegative") {
    // A zero sign counts as allowed here but as forbidden under "positive" below.
    if (*s >= 0) found.beyond = *l;
    else found.sign = std::pair(*s, *l);
  } else if (rule == "positive") {
    if (*s > 0) found.beyond = *l;
    else found.sign = std::pair(*s, *l);
  } else {
    found.beyond = *l;
  }
}

// Newton steps on the residual terms from x; the refined root and its error
// estimate, or nothing when a residual cannot be evaluated on the way.
std::optional<std::pair<double, double>> refine(const Relation& relation, const FormulaValues& values,
                                                std::string_view target, double x) {
  const std::optional<BoundedResidual> start = target_residual(relation, values, target, x);
  if (!start) return std::nullopt;
  double m = x;
  double residual = start->value;
  double bound = start->bound;
  double d = std::numeric_limits<double>::quiet_NaN();
  for (int step = 0; step < kNewtonSteps; ++step) {
    // The floor keeps the difference step h from vanishing when m is tiny.
    const double s = std::fmax(std::fabs(m), 1e-300);
    const double h = s * 1e-7;
    const auto up = target_residual(relation, values, target, m + h);
    const auto down = target_residual(relation, values, target, m - h);
    if (!up || !down) return std::nullopt;
    // The slope is taken before the stopping tests because the error estimate divides by it even
    // when no step is made. With terms t*t and -4 at m = 2.001, the residual 0.004001 over the
    // slope 4.002 moves m to about 2.00000025.
    d = (up->value - down->value) / (2 * h);
    // A residual within twice its rounding bound is noise, and a further step would only follow
    // that noise.
    if (residual == 0 || 2 * bound >= std::fabs(residual) || d == 0 || !std::isfinite(d)) break;
    const double n = m - residual / d;
    // A move of more than 0.1% is refused, which keeps the result at the form's own root instead
    // of jumping to another one.
    if (!std::isfinite(n) || std::fabs(n - m) > 0.001 * s) break;
    const auto next = target_residual(relation, values, target, n);
    if (!next) return std::nullopt;
    if (std::fabs(next->value) >= std::fabs(residual)) break;
    m = n;
    residual = next->value;
    bound = next->bound;
  }
  // Dividing by the slope turns a residual into a distance in the target: 1e-12 over a slope of 4
  // is 2.5e-13. A flat or non-finite slope tells nothing, hence the infinite error.
  const double error = d != 0 && std::isfinite(d) ? (bound + std::fabs(residual)) / std::fabs(d) : kInf;
  return std::pair(m, error);
}

// Steps 5 to 13 for one form: its root joins the findings, or the form
// leaves a flag, or nothing.
void solve_form(const Relation& relation, const RelationForm& form, std::string_view target,
                const FormulaValues& values, std::string_view rule, Findings& found) {
  // A main tree that cannot be evaluated drops the whole form, variants included; only a
  // non-finite value leads to the substitutes below.
  const auto main = eval_formula_complex(form.form, values);
  if (!main) return;
  const FormulaNode* m = &form.form;
  ComplexValue z = *main;
  if (!is_finite(z)) {
    const FormulaNode* finite_variant = nullptr;
    ComplexValue variant_value;
    for (const FormulaNode& variant : form.variants)
      if (const auto v = finite_value(variant, values)) {
        finite_variant = &variant;
        variant_value = *v;
        break;
      }
    // A finite `alt` goes before any finite variant.
    if (const auto alt = form.alt ? finite_value(*form.alt, values) : std::nullopt) {
      m = &*form.alt;
      z = *alt;
    } else if (finite_variant != nullptr) {
      m = finite_variant;
      z = variant_value;
    } else {
      analyse_non_finite(form, values, rule, found);
      return;
    }
  }

  // The variant with the smallest relative rounding bound.
  for (const FormulaNode& variant : form.variants) {
    const auto bv = eval_formula_bounded(variant, values);
    const auto bm = eval_formula_bounded(*m, values);
    if (!bv || !bm) continue;
    const ComplexValue v{bv->re, bv->im};
    const double vm = modulus(v);
    if (!is_finite(v) || !(vm > 0)) continue;
    const double zm = modulus(z);
    // A zero value gets an infinite relative bound, so a nonzero variant with a finite one
    // replaces it, as when the main tree cancelled completely. Later variants are compared with
    // the tree chosen so far.
    const double rel_m = zm == 0 ? kInf : bm->bound / zm;
    if (rel_m > bv->bound / vm) {
      m = &variant;
      z = v;
    }
  }

  // Certainty of magnitude outweighs the smaller rounding bound just chosen.
  if (!magnitude_certain(*m, values))
    for (const FormulaNode& variant : form.variants)
      if (magnitude_certain(variant, values))
        if (const auto v = finite_value(variant, values)) {
          m = &variant;
          z = *v;
          break;
        }

  // Below the smallest normal double digits are lost, so the value is reported by its size, about
  // -310 for 1e-310, and not as a root.
  if (z.im == 0 && z.re != 0 && std::fabs(z.re) < kSmallestNormal) {
    found.beyond = log10_f64(std::fabs(z.re));
    return;
  }
  if (z.re == 0 && z.im == 0) {
    // This zero may be an underflow or a lost small term. Only a tree of certain magnitude can
    // tell, and without one the form is doubtful. Under rules other than "positive" a zero is
    // allowed and goes on as a candidate.
    if (!magnitude_certain(*m, values) && contains_log1p(*m)) {
      const FormulaNode* p = certain_tree(form, values);
      if (p == nullptr) {
        found.doubtful = true;
        return;
      }
      if (rule == "positive") {
        const std::optional<double> l = log10_estimate(*p, values);
        if (l && *l < -307) found.beyond = *l;
        else found.doubtful = true;
        return;
      }
    }
    const std::optional<double> l = log10_estimate(*m, values);
    // Zero would break the "positive" rule, but an estimate such as -434.3 shows a true value too
    // small for a double, which is the better reason to give.
    if (l && *l < -307 && rule == "positive") {
      found.beyond = *l;
      return;
    }
  }
  // The tolerance is relative, with a floor of 1 on the real part: 2 + 1e-10i passes as 2, since
  // the limit is 2e-9, while 2 + 1e-8i is dropped.
  if (std::fabs(z.im) > std::fmax(std::fabs(z.re), 1.0) * 1e-9) return;  // a complex root

  // Turns a negative zero into a plain one.
  double x = z.re == 0 ? 0.0 : z.re;
  double error = kInf;
  const auto bounded = eval_formula_bounded(*m, values);
  const double bm = bounded ? bounded->bound : kInf;
  if (bounded && x != 0 && bm >= std::fabs(x)) {
    x = 0.0;  // cannot be told from zero
  } else if (x != 0) {
    // When refining fails, x stays as the form gave it and its error stays infinite, so the form's
    // own bound is recorded at the end.
    if (const auto refined = refine(relation, values, target, x)) std::tie(x, error) = *refined;
  }

  // Tested on the refined value and before the residual check, so excluded roots have not been
  // checked against the relation.
  if (breaks_rule(rule, x)) {
    found.excluded.push_back(x);
    return;
  }
  FormulaValues full = values;
  full.insert_or_assign(std::string(target), x);
  const std::optional<BoundedResidual> check = relation_residual(relation, full);
  if (!check || !residual_accepts(*check)) return;
  for (double a : found.accepted)
    if (std::fabs(x - a) <= std::fmax(std::fabs(a), 1.0) * 1e-6) return;  // the same root again
  found.accepted.push_back(x);
  found.errors.push_back(std::fmin(error, bm));  // fmin takes bm when error is NaN
}

}  // namespace

// Meant for the scaled residual of relation_residual, which is not negative; the one from
// target_residual is signed. Either test is enough: 3e-8 with a bound of 1e-8 passes by the
// second. A NaN value passes neither.
bool residual_accepts(BoundedResidual residual) {
  return residual.value <= 1e-9 || residual.value <= 4 * residual.bound;
}

// The signed, unscaled sum that the Newton steps need to find their direction. A term with any
// imaginary part gives nothing.
std::optional<BoundedResidual> target_residual(const Relation& relation, const FormulaValues& values,
                                               std::string_view target, double t) {
  FormulaValues with_target = values;
  with_target.insert_or_assign(std::string(target), t);
  BoundedResidual out;
  for (const FormulaNode& term : relation.residual_terms) {
    const auto v = eval_formula_bounded(term, with_target);
    if (!v || !std::isfinite(v->re) || v->im != 0) return std::nullopt;
    out.value += v->re;
    out.bound += v->bound;
  }
  return out;
}

std::optional<BoundedResidual> relation_residual(const Relation& relation, const FormulaValues& values) {
  ComplexValue sum;
  double moduli = 0.0;
  double bounds = 0.0;
  for (const FormulaNode& term : relation.residual_terms) {
    const auto v = eval_formula_bounded(term, values);
    if (!v || !std::isfinite(v->re) || !std::isfinite(v->im)) return std::nullopt;
    sum = {sum.re + v->re, sum.im + v->im};
    moduli += modulus({v->re, v->im});
    bounds += v->bound;
  }
  double bounded = 0.0;
  for (const FormulaNode& term : relation.residual_bounded) {
    const auto v = eval_formula_complex(term, values);
    if (!v || !is_finite(*v)) return std::nullopt;
    bounded += modulus(*v);
  }
  // Scaling by the size of the terms makes the residual relative: 1000 and -999.999 leave 0.001
  // over 1999.999, about 5e-7. The `residual_bounded` terms can only widen the scale and do not
  // enter the sum.
  const double scale = std::fmax(moduli, bounded);  // fmax keeps moduli when bounded is NaN
  // With every term zero the relation holds exactly, and dividing would give NaN.
  if (!(scale > 0)) return BoundedResidual{};
  return BoundedResidual{modulus(sum) / scale, bounds / scale};
}

TargetSolution solve_for_target(const Relation& relation, std::string_view target, const FormulaValues& values) {
  const std::string symbol(target);
  std::string_view rule = "any";
  for (const Quantity& quantity : relation.symbols) {
    const auto known = values.find(quantity.symbol);
    // A given value that breaks its own sign rule ends the solving before any form is evaluated.
    if (known != values.end() && breaks_rule(quantity.sign, known->second))
      return std::unexpected(SignViolated{known->second, quantity.symbol});
  }
  for (const Quantity& quantity : relation.symbols)
    if (quantity.symbol == target) {
      rule = quantity.sign;
      break;
    }

  const auto forms = relation.forms.find(symbol);
  if (forms == relation.forms.end() || forms->second.empty()) return std::unexpected(NoRealValue{symbol});

  Findings found;
  for (const RelationForm& form : forms->second) solve_form(relation, form, target, values, rule, found);

  // One accepted root is the answer whatever flags the other forms left.
  if (found.accepted.size() == 1) {
    const double x = found.accepted.front();
    const double e = found.errors.front();
    // A root smaller than its finite error is given as zero, as for 1e-12 with an error of 3e-12.
    // A non-finite error says nothing about the size and leaves x as it is.
    if (!std::isfinite(e) || e < std::fabs(x)) return TargetValue{x, e};
    // Indistinguishable from zero.
    if (rule == "positive") return std::unexpected(RootsExcluded{symbol, {0.0}});
    return TargetValue{0.0, e};
  }
  if (found.accepted.size() > 1) return std::unexpected(SeveralRoots{symbol, found.accepted});
  // From here the order ranks the reasons: a size out of range comes before an impossible sign,
  // then doubt, then roots the rule excluded, and no real value is left for last.
  if (found.beyond) return std::unexpected(BeyondRange{*found.beyond, symbol});
  if (found.sign) return std::unexpected(SignImpossible{found.sign->first, found.sign->second, symbol});
  if (found.doubtful) return std::unexpected(Unreliable{symbol});
  if (!found.excluded.empty()) return std::unexpected(RootsExcluded{symbol, found.excluded});
  return std::unexpected(NoRealValue{symbol});
}

}  // namespace nuvo
