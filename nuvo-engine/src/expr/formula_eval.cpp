/*
 * Walks a formula tree recursively and computes its value in complex doubles, either alone
 * (eval_formula_complex) or with an absolute error bound (eval_formula_bounded). Both walks
 * dispatch on the node variant, and the first child that fails ends them through NUVO_TRY. The
 * bounded walk has its own rules for sums, products and powers, but takes the value of a call from
 * eval_call, so that both walks share one set of function definitions. Nothing is cached between
 * calls: a result depends only on the tree and the symbol values passed in.
 */
#include "expr/formula_eval.h"

#include <cmath>
#include <limits>
#include <utility>

#include "num/logs.h"
#include "py/value.h"

namespace nuvo {

namespace {

using Evaluated = std::expected<ComplexValue, std::string>;
using Bounded = std::expected<BoundedValue, std::string>;

constexpr double kEps = 2.220446049250313e-16;          // 2^-52
constexpr double kTwoEps = 4.440892098500626e-16;       // 2^-51
// The smallest normal double, used as a floor for denominators below: an exact argument at a pole
// then gives 0 / kTiny = 0 instead of 0 / 0 = NaN.
constexpr double kTiny = 2.2250738585072014e-308;       // 2^-1022
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoE = 5.43656365691809;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ComplexValue real(double x) { return {x, 0.0}; }

// A positive real argument keeps an imaginary part of exactly 0, which the real shortcuts of the
// other helpers test for. Elsewhere the angle comes from atan2, so the log of -1 is 0 + 3.1416i.
ComplexValue clog(double a, double b) {
  if (a > 0 && b == 0) return real(std::log(a));
  return {std::log(std::hypot(a, b)), std::atan2(b, a)};
}

// The real case is separate because an overflowed exp(a) times sin(0) would be inf * 0 = NaN in
// the imaginary part.
ComplexValue cexp(double a, double b) {
  if (b == 0) return real(std::exp(a));
  const double m = std::exp(a);
  return {m * std::cos(b), m * std::sin(b)};
}

// The real shortcut also returns an imaginary part of +0 where cos(x) * sinh(0) could be -0; atan2
// in clog tells the two apart and would flip the sign of the angle.
ComplexValue csin(ComplexValue z) {
  if (z.im == 0) return real(std::sin(z.re));
  return {std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im)};
}

ComplexValue ccos(ComplexValue z) {
  if (z.im == 0) return real(std::cos(z.re));
  return {std::cos(z.re) * std::cosh(z.im), -(std::sin(z.re) * std::sinh(z.im))};
}

// Principal power. Real operands go to std::pow when the base is positive or the exponent is
// whole. A negative base with a fractional exponent goes through the logarithm: (-8)^(1/3) has
// modulus exp(ln 8 / 3) = 2 and angle pi/3, giving 1 + 1.732i and not -2.
ComplexValue cpow(ComplexValue base, ComplexValue exponent) {
  const auto [a, b] = base;
  const auto [c, d] = exponent;
  if (b == 0 && d == 0) {
    if (a > 0 || c == std::trunc(c)) return real(std::pow(a, c));
    if (a == 0) return real(c > 0 ? 0.0 : kInf);
  } else if (b == 0 && a == 0) {
    return real(c > 0 ? 0.0 : kNaN);
  }
  const auto [lr, li] = clog(a, b);
  if (d == 0 && li == 0) return real(std::exp(c * lr));
  // Base^exponent is exp((c + di)(lr + li i)); the real part of that product gives the modulus m
  // and the imaginary part the angle t.
  const double m = std::exp(c * lr - d * li);
  const double t = lr * d + c * li;
  // With a zero angle an infinite m would turn into NaN through m * sin(0).
  if (t == 0) return real(m);
  return {m * std::cos(t), m * std::sin(t)};
}

// Without the real shortcut, a factor that overflowed to infinity would meet the other's zero
// imaginary part, and inf * 0 would make the imaginary part NaN.
ComplexValue multiply(ComplexValue x, ComplexValue y) {
  if (x.im == 0 && y.im == 0) return real(x.re * y.re);
  return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}

// The logarithm of (s.re - b) + i (s.im + a) with s = sqrt(1 - z^2), shared
// by asin and acos.
ComplexValue arc_log(ComplexValue z) {
  const auto [a, b] = z;
  const ComplexValue w = b == 0 ? real(1 - a * a) : ComplexValue{1 - (a * a - b * b), -2 * a * b};
  const ComplexValue s = cpow(w, real(0.5));
  return clog(s.re - b, s.im + a);
}

// Outside [-1, 1] the result is -i times arc_log, which swaps the parts and negates one. For z = 2
// arc_log gives 1.317 + 1.571i, so asin is 1.571 - 1.317i.
ComplexValue casin(ComplexValue z) {
  if (z.im == 0 && std::fabs(z.re) <= 1) return real(std::asin(z.re));
  const auto [lr, li] = arc_log(z);
  return {li, -lr};
}

// Uses acos z = pi/2 - asin z, so the imaginary part is that of casin with the opposite sign.
ComplexValue cacos(ComplexValue z) {
  if (z.im == 0 && std::fabs(z.re) <= 1) return real(std::acos(z.re));
  const auto [lr, li] = arc_log(z);
  return {kHalfPi - li, lr};
}

// Divides sine by cosine by multiplying with the conjugate of the cosine; n is the squared modulus
// of the cosine.
ComplexValue ctan(ComplexValue z) {
  const ComplexValue s = csin(z);
  const ComplexValue c = ccos(z);
  const double n = c.re * c.re + c.im * c.im;
  return {(s.re * c.re + s.im * c.im) / n, (s.im * c.re - s.re * c.im) / n};
}

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

std::expected<double, std::string> symbol_value(const std::string& name, const FormulaValues& values) {
  const auto it = values.find(name);
  if (it == values.end()) return fail("no value for " + name);
  return it->second;
}

// A written cube root: the exponent is the quotient 1/3 or -1/3.
const FormulaNode::Quotient* cube_root_exponent(const FormulaNode::Power& power) {
  const auto* q = std::get_if<FormulaNode::Quotient>(&power.exponent->node);
  return q != nullptr && q->q == 3 && (q->p == 1 || q->p == -1) ? q : nullptr;
}

// The pack reader never builds a call without an argument; a tree made some
// other way is refused here rather than read past its end.
std::expected<const FormulaNode*, std::string> first_argument(const FormulaNode::Call& call) {
  if (call.args.empty()) return fail("a function call has no argument");
  return &call.args.front();
}

Evaluated apply_function(FunctionKind function, ComplexValue z) {
  const auto [x, y] = z;
  switch (function) {
    case FunctionKind::Sin: return csin(z);
    case FunctionKind::Cos: return ccos(z);
    case FunctionKind::Tan: return ctan(z);
    case FunctionKind::Asin: return casin(z);
    case FunctionKind::Acos: return cacos(z);
    case FunctionKind::Atan:
      if (!(y == 0)) return fail("complex atan");
      return real(std::atan(x));
    case FunctionKind::Exp: return cexp(x, y);
    case FunctionKind::Expm1: {
      if (y == 0) return real(std::expm1(x));
      const ComplexValue e = cexp(x, y);
      return ComplexValue{e.re - 1, e.im};
    }
    case FunctionKind::Log: return clog(x, y);
    case FunctionKind::Log1p:
      // Real arguments above -1 keep the accuracy of log1p near 0. Below -1 the result is complex:
      // x = -3 gives the log of -2, 0.693 + 3.142i.
      if (x > -1 && y == 0) return real(log1p_f64(x));
      return clog(1 + x, y);
    case FunctionKind::Abs: return real(std::hypot(x, y));
    case FunctionKind::Sinh: return real(std::sinh(x));
    case FunctionKind::Cosh: return real(std::cosh(x));
    case FunctionKind::Tanh: return real(std::tanh(x));
    case FunctionKind::LambertW0:
    case FunctionKind::LambertWm1: {
      // A small imaginary part is taken as rounding left over from complex steps and dropped. The
      // tolerance is relative for |x| above 1 and absolute below.
      if (std::fabs(y) > std::fmax(std::fabs(x), 1.0) * 1e-12) return fail("LambertW of a complex number");
      NUVO_TRY(w, lambert_w(x, function == FunctionKind::LambertWm1));
      return real(w);
    }
  }
  return fail("unknown function");
}

Evaluated eval_call(const FormulaNode::Call& call, const FormulaValues& values) {
  NUVO_TRY(arg, first_argument(call));
  // log of a power: e ln b, which stays finite when the power overflows.
  if (call.function == FunctionKind::Log) {
    if (const auto* power = std::get_if<FormulaNode::Power>(&arg->node)) {
      NUVO_TRY(b, eval_formula_complex(*power->base, values));
      NUVO_TRY(e, eval_formula_complex(*power->exponent, values));
      // The shortcut holds only for a positive real base and a real exponent: ln(10^400) becomes
      // 400 * 2.3026 = 921.03 although 10^400 is infinite. For other operands it could leave the
      // principal branch: ln((-1)^2) is 0, while 2 ln(-1) is 6.283i.
      if (b.im == 0 && b.re > 0 && e.im == 0) return real(e.re * std::log(b.re));
      const ComplexValue p = cpow(b, e);
      return clog(p.re, p.im);
    }
  }
  NUVO_TRY(z, eval_formula_complex(*arg, values));
  return apply_function(call.function, z);
}

Evaluated eval_power(const FormulaNode::Power& power, const FormulaValues& values) {
  if (const FormulaNode::Quotient* root = cube_root_exponent(power)) {
    NUVO_TRY(base, eval_formula_complex(*power.base, values));
    // cbrt avoids the rounding of 1/3 as a double, so 64 gives 4 and not 3.9999999999999996.
    // Negative bases must not come here: cbrt(-8) is -2, whereas the principal root is complex.
    if (base.im == 0 && base.re >= 0) {
      const double r = std::cbrt(base.re);
      return real(root->p == 1 ? r : 1 / r);
    }
    return cpow(base, real(root->p / 3));
  }
  NUVO_TRY(base, eval_formula_complex(*power.base, values));
  NUVO_TRY(exponent, eval_formula_complex(*power.exponent, values));
  return cpow(base, exponent);
}

// The part of a call's error bound that comes from its argument's error b.
double call_propagation(FunctionKind function, ComplexValue z, double b, ComplexValue f) {
  const double x = z.re;
  const double fm = modulus(f);
  switch (function) {
    case FunctionKind::Sin:
    case FunctionKind::Cos:
    case FunctionKind::Abs:
    case FunctionKind::Tanh: return b;
    case FunctionKind::Tan: return b * (1 + fm * fm);
    // The slope 1 / sqrt(1 - x^2) explodes near |x| = 1, but the result moves only by about
    // sqrt(2b) there. At x = 1 with b = 1e-16 the first term is about 4.5e291 and the second
    // 1.4e-8.
    case FunctionKind::Asin:
    case FunctionKind::Acos:
      // fmin keeps the other term when one is NaN.
      return std::fmin(b / std::fmax(std::sqrt(std::fabs(1 - x * x)), kTiny), std::sqrt(2 * b));
    case FunctionKind::Atan: return b / (1 + x * x);
    case FunctionKind::Exp: return b * fm;
    // The slope is e^z = f + 1, whose modulus is at most |f| + 1.
    case FunctionKind::Expm1: {
      const double e = std::exp(x);
      return std::isnan(e) ? b * (fm + 1) : b * std::fmax(fm + 1, e);
    }
    case FunctionKind::Log: return b / modulus(z);
    case FunctionKind::Log1p: return b / std::fmax(std::fabs(x + 1), kTiny);
    case FunctionKind::Sinh:
    case FunctionKind::Cosh: return b * std::cosh(x);
    case FunctionKind::LambertW0:
    case FunctionKind::LambertWm1: {
      const double w = f.re;
      // The slope of W is 1 / ((w + 1) e^w), infinite at the branch point x = -1/e where w = -1.
      // Near it W behaves like -1 plus or minus sqrt(2(ex + 1)), so an error b moves the result by
      // about sqrt(2eb).
      return std::fmin(b / std::fmax(std::fabs((w + 1) * std::exp(w)), kTiny), std::sqrt(kTwoE * b));
    }
  }
  return kInf;
}

BoundedValue with_bound(ComplexValue z, double bound) { return {z.re, z.im, bound}; }
ComplexValue value_of(const BoundedValue& v) { return {v.re, v.im}; }

// First-order bound: the relative error of the base counts |e| times and the error of the exponent
// counts |ln|b|| times. For base 2 with error 1e-10 and an exact exponent 3, 8 * 3 * 1e-10 / 2
// gives 1.2e-9, plus rounding.
Bounded bounded_power(const FormulaNode::Power& power, const FormulaValues& values) {
  NUVO_TRY(base, eval_formula_bounded(*power.base, values));
  NUVO_TRY(exponent, eval_formula_bounded(*power.exponent, values));
  const ComplexValue b = value_of(base);
  const ComplexValue e = value_of(exponent);
  const ComplexValue f = cpow(b, e);
  const double bm = modulus(b);
  const double h = base.bound;
  // The comparison includes equality so that an exact zero base, with h = 0, is caught too.
  if (e.re < 0 && h >= bm) return with_bound(f, kInf);  // the base may be zero
  const double fm = modulus(f);
  double bound = kEps * fm;
  // A zero base has no relative error, so the bound becomes the power of its absolute error: the
  // square root of 0 with error 1e-16 may be as large as 1e-8.
  if (bm > 0)
    bound += fm * (exponent.bound * std::fabs(std::log(bm)) + h * modulus(e) / bm);
  else if (h > 0)
    bound += std::pow(h, std::fmax(e.re, 0.0));
  return with_bound(f, bound);
}

Bounded bounded_product(const FormulaNode::Product& product, const FormulaValues& values) {
  std::vector<BoundedValue> factors;
  factors.reserve(product.factors.size());
  ComplexValue f = real(1.0);
  for (const FormulaNode& factor : product.factors) {
    NUVO_TRY(v, eval_formula_bounded(factor, values));
    f = multiply(f, value_of(v));
    factors.push_back(v);
  }
  // Relative errors of nonzero factors add up, starting from one kEps for the multiplications. A
  // zero factor contributes its absolute error times the moduli of the others instead: 0 with
  // error 1e-16 times 1e5 adds 1e-11. That needs every factor's value, hence the second pass.
  double relative = kEps;
  double absolute = 0.0;
  for (std::size_t i = 0; i < factors.size(); ++i) {
    const double m = modulus(value_of(factors[i]));
    if (m > 0) {
      relative += factors[i].bound / m;
      continue;
    }
    double others = 1.0;
    for (std::size_t j = 0; j < factors.size(); ++j)
      if (j != i) others *= modulus(value_of(factors[j]));
    absolute += factors[i].bound * others;
  }
  return with_bound(f, absolute + relative * modulus(f));
}

}  // namespace

double modulus(ComplexValue z) { return std::hypot(z.re, z.im); }

bool is_nearly_real(ComplexValue z) { return std::fabs(z.im) <= 1e-12 * std::fmax(std::fabs(z.re), 1.0); }

// An empty sum is 0 and an empty product is 1. Division by zero and overflow are not failures
// here; they come back as infinities or NaN for the caller to test.
Evaluated eval_formula_complex(const FormulaNode& node, const FormulaValues& values) {
  using N = FormulaNode;
  if (const auto* n = std::get_if<N::Number>(&node.node)) return real(n->value);
  if (const auto* q = std::get_if<N::Quotient>(&node.node)) return real(q->p / q->q);
  if (const auto* c = std::get_if<N::Complex>(&node.node)) return ComplexValue{c->re, c->im};
  if (const auto* s = std::get_if<N::Symbol>(&node.node)) {
    NUVO_TRY(v, symbol_value(s->name, values));
    return real(v);
  }
  if (const auto* sum = std::get_if<N::Sum>(&node.node)) {
    ComplexValue total;
    for (const FormulaNode& term : sum->terms) {
      NUVO_TRY(v, eval_formula_complex(term, values));
      total = {total.re + v.re, total.im + v.im};
    }
    return total;
  }
  if (const auto* product = std::get_if<N::Product>(&node.node)) {
    ComplexValue total = real(1.0);
    for (const FormulaNode& factor : product->factors) {
      NUVO_TRY(v, eval_formula_complex(factor, values));
      total = multiply(total, v);
    }
    return total;
  }
  if (const auto* power = std::get_if<N::Power>(&node.node)) return eval_power(*power, values);
  // Call is the one alternative left at this point. A new node type must be tested above, or
  // std::get throws.
  return eval_call(std::get<N::Call>(node.node), values);
}

Bounded eval_formula_bounded(const FormulaNode& node, const FormulaValues& values) {
  using N = FormulaNode;
  if (const auto* n = std::get_if<N::Number>(&node.node)) return BoundedValue{n->value, 0.0, std::fabs(n->value) * kEps};
  if (const auto* q = std::get_if<N::Quotient>(&node.node)) {
    const double v = q->p / q->q;
    return BoundedValue{v, 0.0, std::fabs(v) * kEps};
  }
  if (const auto* c = std::get_if<N::Complex>(&node.node))
    return BoundedValue{c->re, c->im, modulus({c->re, c->im}) * kEps};
  if (const auto* s = std::get_if<N::Symbol>(&node.node)) {
    NUVO_TRY(v, symbol_value(s->name, values));
    return BoundedValue{v, 0.0, std::fabs(v) * kEps};
  }
  if (const auto* sum = std::get_if<N::Sum>(&node.node)) {
    ComplexValue total;
    double bounds = 0.0;
    double moduli = 0.0;
    for (const FormulaNode& term : sum->terms) {
      NUVO_TRY(v, eval_formula_bounded(term, values));
      total = {total.re + v.re, total.im + v.im};
      bounds += v.bound;
      moduli += modulus(value_of(v));
    }
    // Rounding scales with the sum of the moduli, not with the total, so cancellation shows. For
    // 1e6 + 1 - 1e6 the total is 1, but the moduli add to 2000001 and contribute 4.4e-10.
    return with_bound(total, bounds + kEps * moduli);
  }
  if (const auto* product = std::get_if<N::Product>(&node.node)) return bounded_product(*product, values);
  if (const auto* power = std::get_if<N::Power>(&node.node)) return bounded_power(*power, values);
  const auto& call = std::get<N::Call>(node.node);
  NUVO_TRY(arg, first_argument(call));
  NUVO_TRY(z, eval_formula_bounded(*arg, values));
  // eval_call evaluates the argument again, so a log of a power keeps its overflow-free route; z
  // serves only to carry the argument's error. The kTwoEps term covers the rounding of the
  // function itself.
  NUVO_TRY(f, eval_call(call, values));
  return with_bound(f, call_propagation(call.function, value_of(z), z.bound, f) + kTwoEps * modulus(f));
}

}  // namespace nuvo
