#pragma once
// Polynomials in one named generator with rational coefficients, and their
// conversions from and to expressions. Every operation builds a new polynomial.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sym/expr.h"

namespace nuvo {

struct Poly {
  std::vector<Rational> coefficients;  // ascending degree, no trailing zero
  std::string generator;
  // Only for a polynomial read from an expression whose coefficients are not
  // all rational; `coefficients` is then empty.
  std::optional<std::vector<Expr>> expression_coefficients;
};

Poly poly_new(std::vector<Rational> coefficients, std::string generator);
std::vector<Rational> clone_coefficients(std::span<const Rational> coefficients);
Poly poly_add(const Poly& a, std::span<const Rational> b);
Poly poly_neg(const Poly& p);
Poly poly_mul(const Poly& a, std::span<const Rational> b);
Poly poly_pow(const Poly& p, unsigned n);  // callers keep n at most 512
Poly poly_monic(const Poly& p);
Poly poly_diff(const Poly& p);

Expr poly_as_expr(const Poly& p);
enum class PolyFailure { NotPolynomial, NotRational };
std::expected<Poly, PolyFailure> expr_to_poly(const Expr& e, const std::string& generator);
// The coefficients of e in the generator, index = degree; nothing when e is
// no polynomial in it.
std::optional<std::vector<Expr>> coefficient_exprs(const Expr& e, const std::string& generator);
bool mentions_symbol(const Expr& e, const std::string& name);
std::vector<Expr> multiply_coefficient_lists(const std::vector<Expr>& a, const std::vector<Expr>& b);

}  // namespace nuvo
