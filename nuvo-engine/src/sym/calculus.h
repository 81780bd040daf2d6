#pragma once
// Differentiation, substitution, expansion and searches inside expressions.
// Every result is rebuilt through the canonical builders.
#include <span>
#include <string>

#include "sym/expr.h"

namespace nuvo {

struct SubsPair {
  std::string name;
  Expr replacement;
};

Expr differentiate(const Expr& e, const std::string& name);
// Replaces the symbols simultaneously: a replacement is not substituted again.
Expr expr_subs(const Expr& e, std::span<const SubsPair> pairs);
Expr expr_expand(const Expr& e);
// a*b multiplied out over the terms of a and b.
Expr expand_product(const Expr& a, const Expr& b);
bool expr_has(const Expr& e, const Expr& target);
bool contains_undefined(const Expr& e);

}  // namespace nuvo
