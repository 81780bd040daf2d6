/*
 * Runs symbolic functions and methods chosen by name. sym_call hands diff, Poly and prod the whole
 * argument list and gives the other names only their first argument. symbolic_method splits on the
 * receiver's kind, and the diff and evalf methods of an Expr go back through sym_call, so both
 * spellings give the same result. Failures travel up as PyError values through NUVO_TRY, and no
 * state is kept between calls.
 */
#include "pysym/calls.h"

#include <cmath>
#include <limits>
#include <optional>

#include "py/arith.h"
#include "py/bigint.h"
#include "py/convert.h"
#include "py/iter.h"
#include "pysym/value.h"
#include "sym/eval.h"
#include "sym/function.h"
#include "sym/power.h"
#include "symparse/parse.h"

namespace nuvo {

namespace {

using F = ExprFunction;

// Derivatives are taken one by one; a count this long that has not reached a
// repeating derivative is refused rather than left running without end.
constexpr std::uint64_t kMaxDerivativesWithoutCycle = 1000;

constexpr std::pair<std::string_view, F> kFunctions[] = {
    {"Abs", F::Abs}, {"sin", F::Sin}, {"cos", F::Cos}, {"tan", F::Tan}, {"sec", F::Sec},
    {"csc", F::Csc}, {"cot", F::Cot}, {"exp", F::Exp}, {"log", F::Log}, {"asin", F::Asin},
    {"acos", F::Acos}, {"atan", F::Atan}, {"sinh", F::Sinh}, {"cosh", F::Cosh}, {"tanh", F::Tanh},
};

std::optional<F> function_kind(std::string_view name) {
  for (const auto& [text, kind] : kFunctions)
    if (text == name) return kind;
  return std::nullopt;
}

// A failed evaluation is a result here, not an error: a complex outcome gives a complex NaN, other
// failures a float NaN. Errors come only from the conversion to a float or an expression.
PyResult numeric_value(const PyValue& first) {
  if (first.is(Kind::Int) || first.is(Kind::Float)) {
    NUVO_TRY(d, to_float(first));
    return make_float(d);
  }
  NUVO_TRY(e, to_expr(first));
  auto v = eval_at_point(e, no_symbol_values);
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (v) return make_float(*v);
  if (v.error() == EvalFailure::Complex) return make_complex(nan, nan);
  return make_float(nan);
}

// The count after a variable: truncated toward zero, negative and NaN as 0.
std::expected<std::uint64_t, PyError> derivative_count(const PyValue& v) {
  NUVO_TRY(d, to_float(v));
  // NaN needs its own test because it compares false with 0, and casting it to an integer is
  // undefined. 0.5 passes and is cut to 0 by the cast below.
  if (std::isnan(d) || d <= 0.0) return 0;
  // The bound is 2**64; from there on a double does not fit the return type and the cast would be
  // undefined.
  if (d >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(d);
}

// The count-th derivative. Derivatives that repeat (a constant, exp, sin)
// cycle, so a large count is reduced by the cycle's length.
std::expected<Expr, PyError> differentiate_times(Expr e, const std::string& name, std::uint64_t count) {
  std::vector<Expr> seen;
  for (std::uint64_t k = 0; k < count; ++k) {
    seen.push_back(e);
    e = differentiate(e, name);
    for (std::size_t j = 0; j < seen.size(); ++j) {
      if (!expr_equal(seen[j], e)) continue;
      // Here seen has k + 1 entries, and e, derivative k + 1, equals seen[j], so count - k - 1
      // steps remain around the cycle. For the 10th derivative of sin(x) the match comes at k = 3
      // with j = 0 and period 4; 6 steps remain, 6 % 4 is 2, and seen[2] is -sin(x).
      const std::uint64_t period = seen.size() - j;
      return seen[j + (count - k - 1) % period];
    }
    // A finished count is spared: 1000 derivatives without a repeat are still returned, while 1001
    // are refused.
    if (seen.size() >= kMaxDerivativesWithoutCycle && k + 1 < count)
      return std::unexpected(unsupported("a derivative count beyond 1000"));
  }
  return e;
}

// Variables, each with an optional count, apply from left to right: diff(f, x, 2, y)
// differentiates twice by x, then once by y. A Poly becomes an expression first, so the result is
// an Expr.
PyResult diff_call(std::span<const PyValue> args) {
  NUVO_TRY(first, first_argument(args, "diff"));
  NUVO_TRY(e, to_expr(first));
  if (args.size() < 2) return std::unexpected(type_error("diff() needs a variable"));
  for (std::size_t i = 1; i < args.size(); ++i) {
    NUVO_TRY(name, as_variable(args[i]));
    std::uint64_t count = 1;
    // Taking the count advances i past it. A Bool is no count: it is read as the next variable,
    // which as_variable refuses.
    if (i + 1 < args.size() && (args[i + 1].is(Kind::Int) || args[i + 1].is(Kind::Float))) {
      NUVO_TRY(n, derivative_count(args[++i]));
      count = n;
    }
    NUVO_TRY(d, differentiate_times(std::move(e), name, count));
    e = std::move(d);
  }
  return make_expr(std::move(e));
}

PyResult poly_call(std::span<const PyValue> args) {
  NUVO_TRY(first, first_argument(args, "Poly"));
  if (args.size() < 2) return std::unexpected(missing_generator_error());
  NUVO_TRY(g, as_variable(args[1]));
  if (first.is(Kind::Poly)) return make_poly(poly_new(clone_coefficients(poly_of(first).coefficients), g));
  NUVO_TRY(e, to_expr(first));
  auto p = expr_to_poly(e, g);
  if (p) return make_poly(std::move(*p));
  if (p.error() == PolyFailure::NotPolynomial) return std::unexpected(other_error("PolynomialError"));
  // The list runs from the lowest power up. Zeros at its high end are removed because poly_method
  // takes the degree from the length. The rational coefficients stay empty in this form.
  std::vector<Expr> list = *coefficient_exprs(e, g);
  while (!list.empty() && is_number(list.back(), 0)) list.pop_back();
  return make_poly(Poly{{}, std::move(g), std::move(list)});
}

// A Poly is refused, as value_as_expr gives nothing for it. A Number is judged by its exact
// rational, so a value too small for a double keeps its sign.
PyResult sign_call(const PyValue& first) {
  auto v = value_as_expr(first);
  if (!v) return std::unexpected(type_error("sign() of this value"));
  int s = 0;
  if (v->is(ExprKind::Number)) {
    s = sgn(v->value());
  } else {
    auto d = eval_at_point(*v, no_symbol_values);
    if (!d) return std::unexpected(sign_undefined_error());
    s = *d > 0.0 ? 1 : (*d < 0.0 ? -1 : 0);
  }
  return make_expr(Expr::integer(s));
}

PyResult prod_call(std::span<const PyValue> args) {
  NUVO_TRY(first, first_argument(args, "prod"));
  NUVO_TRY(items, iterate_value(first));
  PyValue acc = make_expr(Expr::integer(1));
  for (const PyValue& item : items) {
    NUVO_TRY(next, py_mul(acc, item));
    acc = std::move(next);
  }
  return acc;
}

// A str is read as an expression; a Poly stays itself.
PyResult read_expression(const PyValue& first) {
  if (first.is(Kind::Poly)) return first;
  if (!first.is(Kind::Str)) {
    NUVO_TRY(e, to_expr(first));
    return make_expr(std::move(e));
  }
  auto parsed = parse_expression(str_text(first));
  if (!parsed) return std::unexpected(value_error(std::move(parsed).error()));
  return make_expr(std::move(*parsed));
}

// A single argument must be a dict. The pairs go to expr_subs in one pass, so {x: y, y: x} swaps
// the two symbols.
PyResult subs_method(const Expr& e, std::span<const PyValue> args) {
  if (args.empty()) return std::unexpected(type_error(".subs() missing an argument"));
  std::vector<SubsPair> pairs;
  if (args.size() == 1) {
    if (!args[0].is(Kind::Dict)) return std::unexpected(type_error("subs() arguments"));
    NUVO_TRY(list, subs_pairs(dict_pairs(args[0])));
    pairs = std::move(list);
  } else {
    NUVO_TRY(pair, subs_pair(args[0], args[1]));
    pairs.push_back(std::move(pair));
  }
  return make_expr(expr_subs(e, pairs));
}

PyResult expr_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  const Expr& e = expr_of(receiver);
  if (name == "has") {
    // Arguments that are no Expr are skipped, so a str with a symbol's name is not found.
    for (const PyValue& a : args)
      if (a.is(Kind::Expr) && expr_has(e, expr_of(a))) return make_bool(true);
    return make_bool(false);
  }
  if (name == "subs") return subs_method(e, args);
  if (name == "diff") {
    std::vector<PyValue> all{receiver};
    all.insert(all.end(), args.begin(), args.end());
    return sym_call("diff", all);
  }
  if (name == "evalf") return sym_call("N", std::span(&receiver, 1));
  if (name == "expand") return make_expr(expr_expand(e));
  if (name == "as_expr") return receiver;
  return std::unexpected(unsupported("expression method ." + std::string(name)));
}

// Both branches use Horner's scheme from the highest coefficient down, the list being stored
// lowest power first. With coefficients 1, 2, 3 at the point 2 the accumulator goes 0, 3, 8, 17.
PyResult poly_eval(const Poly& p, std::span<const PyValue> args) {
  if (args.empty()) return std::unexpected(eval_point_error());
  const PyValue& point = args[0];
  auto exact = value_as_expr(point);
  // A Float is kept out although value_as_expr can make a finite one exact, so a float point gives
  // a float result.
  if (exact && exact->is(ExprKind::Number) && !point.is(Kind::Float)) {
    Rational acc(0);
    for (auto c = p.coefficients.rbegin(); c != p.coefficients.rend(); ++c) acc = acc * exact->value() + *c;
    return make_expr(Expr::number(std::move(acc)));
  }
  NUVO_TRY(t, to_float(point));
  double sum = 0.0;
  for (auto c = p.coefficients.rbegin(); c != p.coefficients.rend(); ++c) {
    const double d = ratio_to_double(*c);
    sum = t * sum + (std::isinf(d) ? std::numeric_limits<double>::quiet_NaN() : d);
  }
  return make_float(sum);
}

PyResult poly_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  const Poly& p = poly_of(receiver);
  // This form has an empty rational list, so it must be handled before the methods below, which
  // read p.coefficients.
  if (p.expression_coefficients) {
    const auto& list = *p.expression_coefficients;
    if (name == "degree") return make_int(static_cast<std::int64_t>(list.size()) - 1);
    if (name == "as_expr") {
      std::vector<Expr> terms;
      for (std::size_t i = 0; i < list.size(); ++i)
        terms.push_back(make_product(
            {list[i], make_power(Expr::symbol(p.generator), Expr::integer(static_cast<long>(i)))}));
      return make_expr(make_sum(std::move(terms)));
    }
    return std::unexpected(
        unsupported("method ." + std::string(name) + " of a polynomial with irrational coefficients"));
  }
  if (name == "diff") return make_poly(poly_diff(p));
  if (name == "eval") return poly_eval(p, args);
  if (name == "monic") return make_poly(poly_monic(p));
  if (name == "degree") {
    if (p.coefficients.empty()) return make_float(-std::numeric_limits<double>::infinity());
    return make_int(static_cast<std::int64_t>(p.coefficients.size()) - 1);
  }
  if (name == "as_expr") return make_expr(poly_as_expr(p));
  return std::unexpected(unsupported("polynomial method ." + std::string(name)));
}

}  // namespace

std::expected<PyValue, PyError> first_argument(std::span<const PyValue> args, std::string_view name) {
  if (args.empty()) return std::unexpected(type_error("sympy." + std::string(name) + "() missing an argument"));
  return args.front();
}

// The name is checked before the arguments, so an unknown function is reported as unsupported even
// when called with none.
PyResult sym_call(std::string_view name, std::span<const PyValue> args) {
  if (name == "diff") return diff_call(args);
  if (name == "Poly") return poly_call(args);
  if (name == "prod") return prod_call(args);
  const auto kind = function_kind(name);
  if (!kind && name != "N" && name != "S" && name != "sqrt" && name != "sign")
    return std::unexpected(unsupported("sympy." + std::string(name)));
  NUVO_TRY(first, first_argument(args, name));
  if (name == "N") return numeric_value(first);
  if (name == "sign") return sign_call(first);
  if (name == "S") return read_expression(first);
  NUVO_TRY(e, to_expr(first));
  if (name == "sqrt") return make_expr(expr_sqrt(std::move(e)));
  // kind is set here, because the accepted names without a table entry have all returned above.
  return make_expr(apply_function(*kind, std::move(e)));
}

PyResult symbolic_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  if (receiver.is(Kind::Expr)) return expr_method(receiver, name, args);
  return poly_method(receiver, name, args);
}

}  // namespace nuvo
