/*
 * Stores polynomials as dense vectors of rational coefficients and converts them to and from
 * expression trees. The arithmetic functions compute a raw vector and pass it through poly_new,
 * which trims it, so the last entry is the non-zero leading coefficient and the zero polynomial is
 * an empty vector. In the other direction coefficient_exprs splits a tree recursively into one
 * coefficient expression per degree, and expr_to_poly accepts that list when its entries are plain
 * numbers. The second operand of a sum or product is a bare span without a generator, so the
 * caller must make sure that both sides use the same one.
 */
#include "sym/poly.h"

#include <algorithm>

#include "sym/power.h"

namespace nuvo {

namespace {

// Bounds the repeated multiplication for a single Pow node; nested powers are checked one node at
// a time.
constexpr long kMaxExpandedExponent = 512;

void trim(std::vector<Rational>& c) {
  while (!c.empty() && c.back() == 0) c.pop_back();
}

}  // namespace

Poly poly_new(std::vector<Rational> coefficients, std::string generator) {
  trim(coefficients);
  return Poly{std::move(coefficients), std::move(generator), std::nullopt};
}

std::vector<Rational> clone_coefficients(std::span<const Rational> coefficients) {
  return {coefficients.begin(), coefficients.end()};
}

// The shorter operand counts as padded with zeros. Leading terms may cancel: {1, 2} plus {0, -2}
// gives {1, 0}, trimmed to {1}.
Poly poly_add(const Poly& a, std::span<const Rational> b) {
  std::vector<Rational> out(std::max(a.coefficients.size(), b.size()));
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i < a.coefficients.size()) out[i] += a.coefficients[i];
    if (i < b.size()) out[i] += b[i];
  }
  return poly_new(std::move(out), a.generator);
}

Poly poly_neg(const Poly& p) {
  std::vector<Rational> out = clone_coefficients(p.coefficients);
  for (Rational& c : out) c = -c;
  return poly_new(std::move(out), p.generator);
}

Poly poly_mul(const Poly& a, std::span<const Rational> b) {
  // With both operands empty the unsigned size below would wrap around, so a zero factor is
  // answered first.
  if (a.coefficients.empty() || b.empty()) return poly_new({}, a.generator);
  std::vector<Rational> out(a.coefficients.size() + b.size() - 1);
  for (std::size_t i = 0; i < a.coefficients.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) out[i + j] += a.coefficients[i] * b[j];
  return poly_new(std::move(out), a.generator);
}

// An exponent of 0 gives the constant 1, even for the zero polynomial.
Poly poly_pow(const Poly& p, unsigned n) {
  Poly out = poly_new({Rational(1)}, p.generator);
  for (unsigned k = 0; k < n; ++k) out = poly_mul(out, p.coefficients);
  return out;
}

Poly poly_monic(const Poly& p) {
  // The zero polynomial has no leading coefficient to divide by. For the rest, {2, 4} is scaled by
  // 1/4 to {1/2, 1}.
  if (p.coefficients.empty()) return Poly{{}, p.generator, p.expression_coefficients};
  const Rational scale = 1 / p.coefficients.back();
  std::vector<Rational> out = clone_coefficients(p.coefficients);
  for (Rational& c : out) c *= scale;
  return poly_new(std::move(out), p.generator);
}

Poly poly_diff(const Poly& p) {
  std::vector<Rational> out;
  for (std::size_t i = 1; i < p.coefficients.size(); ++i)
    out.push_back(Rational(static_cast<long>(i)) * p.coefficients[i]);
  return poly_new(std::move(out), p.generator);
}

Expr poly_as_expr(const Poly& p) {
  std::vector<Expr> terms;
  PolyTermWalk walk{p.coefficients, 0, Expr::symbol(p.generator)};
  while (auto t = next_poly_term(walk)) terms.push_back(std::move(*t));
  return make_sum(std::move(terms));
}

bool mentions_symbol(const Expr& e, const std::string& name) {
  std::vector<std::string> names;
  collect_symbols(e, names);
  return std::ranges::find(names, name) != names.end();
}

// Convolution on expressions. Both lists must be non-empty for the size to hold; coefficient_exprs
// ensures this by returning at least one entry.
std::vector<Expr> multiply_coefficient_lists(const std::vector<Expr>& a, const std::vector<Expr>& b) {
  std::vector<Expr> out(a.size() + b.size() - 1, Expr::integer(0));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j)
      out[i + j] = make_sum({std::move(out[i + j]), make_product({a[i], b[j]})});
  return out;
}

std::optional<std::vector<Expr>> coefficient_exprs(const Expr& e, const std::string& generator) {
  // An expression free of the generator is a coefficient of degree 0, whatever its kind. Past this
  // test a Symbol can only be the generator itself.
  if (!mentions_symbol(e, generator)) return std::vector<Expr>{e};
  switch (e.kind()) {
    case ExprKind::Symbol: return std::vector<Expr>{Expr::integer(0), Expr::integer(1)};
    case ExprKind::Add: {
      std::vector<Expr> acc{Expr::integer(0)};
      for (const Expr& t : e.items()) {
        auto list = coefficient_exprs(t, generator);
        if (!list) return std::nullopt;
        if (list->size() > acc.size()) acc.resize(list->size(), Expr::integer(0));
        for (std::size_t i = 0; i < list->size(); ++i)
          acc[i] = make_sum({std::move(acc[i]), std::move((*list)[i])});
      }
      return acc;
    }
    case ExprKind::Mul: {
      std::vector<Expr> acc{Expr::integer(1)};
      for (const Expr& f : e.items()) {
        auto list = coefficient_exprs(f, generator);
        if (!list) return std::nullopt;
        acc = multiply_coefficient_lists(acc, *list);
      }
      return acc;
    }
    case ExprKind::Pow: {
      const Expr& n = e.exponent();
      // A fractional, negative or symbolic exponent leaves the polynomials. The upper bound also
      // keeps get_si below within range.
      if (!is_integer_number(n) || n.value() < 0 || n.value() > kMaxExpandedExponent) return std::nullopt;
      auto base = coefficient_exprs(e.base(), generator);
      if (!base) return std::nullopt;
      std::vector<Expr> acc{Expr::integer(1)};
      for (long k = 0; k < n.value().get_num().get_si(); ++k) acc = multiply_coefficient_lists(acc, *base);
      return acc;
    }
    default: return std::nullopt;
  }
}

std::expected<Poly, PolyFailure> expr_to_poly(const Expr& e, const std::string& generator) {
  auto list = coefficient_exprs(e, generator);
  if (!list) return std::unexpected(PolyFailure::NotPolynomial);
  std::vector<Rational> coefficients;
  for (const Expr& c : *list) {
    // A coefficient such as pi or a second symbol is fine for coefficient_exprs but cannot be
    // stored as a Rational, hence the separate failure.
    if (!c.is(ExprKind::Number)) return std::unexpected(PolyFailure::NotRational);
    coefficients.push_back(c.value());
  }
  return poly_new(std::move(coefficients), generator);
}

}  // namespace nuvo
