#pragma once
// The one-line text form of an expression: powers with "**", square roots as
// "sqrt(", reciprocals as "1/", the infinite constant as "zoo".
#include <string>

#include "sym/expr.h"

namespace nuvo {

std::string print_expr(const Expr& x);
// A factor of a product: a sum is wrapped in parentheses.
std::string print_factor(const Expr& x);
// The degree that orders the terms of a printed sum.
Rational term_degree(const Expr& x);
bool sum_term_before(const Expr& a, const Expr& b);

}  // namespace nuvo
