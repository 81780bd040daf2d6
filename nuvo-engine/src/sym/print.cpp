/*
 * Turns an expression tree into one line of text by mutual recursion: print_expr picks the form by
 * kind, and the sum, product and power printers call back into it for their operands. Signs travel
 * inside the text, so a sum recognises a negative term by its leading minus. Parentheses are added
 * by the enclosing printer, not by the operand. The order of terms is chosen here at print time
 * and leaves the expression unchanged.
 */
#include "sym/print.h"

#include <algorithm>
#include <vector>

#include "sym/power.h"
#include "text.h"

namespace nuvo {

namespace {

std::string ratio_text(const Rational& r) {
  if (r.get_den() == 1) return r.get_num().get_str(10);
  return r.get_num().get_str(10) + "/" + r.get_den().get_str(10);
}

std::string print_sum(const Expr& x) {
  std::vector<const Expr*> terms;
  for (const Expr& t : x.items()) terms.push_back(&t);
  // Sorts pointers, so no terms are copied; stability keeps terms that compare equal in their
  // stored order.
  std::ranges::stable_sort(terms, [](const Expr* a, const Expr* b) { return sum_term_before(*a, *b); });
  std::string out = print_expr(*terms.front());
  for (std::size_t i = 1; i < terms.size(); ++i) {
    const std::string text = print_expr(*terms[i]);
    // Folds the sign of the term into the separator, so x and -3 print as "x - 3". The first term
    // keeps its own minus.
    if (!text.empty() && text.front() == '-') {
      out += " - ";
      out.append(text, 1);
    } else {
      out += " + ";
      out += text;
    }
  }
  return out;
}

// Collects factors above and below a single fraction bar. A coefficient of -3/2 with factors x and
// y**(-1) gives the sign "-", numerator texts 3 and x, denominator texts 2 and y, and so
// "-3*x/(2*y)".
std::string print_product(const Expr& x) {
  auto [c, rest] = split_coefficient(x);
  std::vector<Expr> factors;
  if (rest.is(ExprKind::Mul))
    factors = rest.items();
  else
    factors.push_back(rest);
  std::vector<Expr> numerator;
  std::vector<Expr> denominator;
  for (Expr& f : factors) {
    // Flipping the exponent through make_power reduces y**(-1) to plain y. Symbolic exponents stay
    // in the numerator.
    if (f.is(ExprKind::Pow) && f.exponent().is(ExprKind::Number) && f.exponent().value() < 0)
      denominator.push_back(make_power(f.base(), Expr::number(-f.exponent().value())));
    else
      numerator.push_back(std::move(f));
  }
  const BigInteger p = abs(c.get_num());
  std::vector<std::string> n_texts;
  // A coefficient of 1 is dropped unless nothing else stands above the bar, as in "1/(x*y)".
  if (p != 1 || numerator.empty()) n_texts.push_back(p.get_str(10));
  for (const Expr& f : numerator) n_texts.push_back(print_factor(f));
  std::vector<std::string> d_texts;
  if (c.get_den() != 1) d_texts.push_back(c.get_den().get_str(10));
  for (const Expr& f : denominator) d_texts.push_back(print_factor(f));
  std::string out = c < 0 ? "-" : "";
  out += join_texts(n_texts, "*");
  if (d_texts.size() == 1) {
    out += "/" + d_texts.front();
  } else if (d_texts.size() > 1) {
    out += "/(" + join_texts(d_texts, "*") + ")";
  }
  return out;
}

std::string print_power(const Expr& x) {
  const Expr& base = x.base();
  const Expr& e = x.exponent();
  // These bases would regroup if printed bare: (x + 1)**2, (-2)**x or (1/2)**x. The sqrt forms use
  // the unwrapped text because the call brings its own parentheses.
  const bool wrap = base.is(ExprKind::Add) || base.is(ExprKind::Mul) || base.is(ExprKind::Pow) ||
                    (base.is(ExprKind::Number) && (base.value() < 0 || base.value().get_den() != 1));
  const std::string plain = print_expr(base);
  const std::string b = wrap ? "(" + plain + ")" : plain;
  if (e.is(ExprKind::Number)) {
    const Rational& v = e.value();
    if (v == Rational(1, 2)) return "sqrt(" + plain + ")";
    if (v == -1) return "1/" + b;
    if (v == Rational(-1, 2)) return "1/sqrt(" + plain + ")";
    if (v.get_den() == 1 && v >= 0) return b + "**" + ratio_text(v);
    return b + "**(" + ratio_text(v) + ")";
  }
  if (e.is(ExprKind::Pi) || e.is(ExprKind::E) || e.is(ExprKind::Symbol)) return b + "**" + print_expr(e);
  return b + "**(" + print_expr(e) + ")";
}

}  // namespace

// Adds up numeric exponents over symbol factors, so 5*x*y**2 has degree 3. Constants, functions,
// sums and symbolic exponents count as 0.
Rational term_degree(const Expr& x) {
  switch (x.kind()) {
    case ExprKind::Symbol: return 1;
    case ExprKind::Pow:
      if (x.base().is(ExprKind::Symbol) && x.exponent().is(ExprKind::Number)) return x.exponent().value();
      return 0;
    case ExprKind::Mul: {
      Rational sum(0);
      for (const Expr& f : x.items()) sum += term_degree(f);
      return sum;
    }
    default: return 0;
  }
}

bool sum_term_before(const Expr& a, const Expr& b) {
  const int c = cmp(term_degree(a), term_degree(b));
  if (c != 0) return c > 0;
  // Among terms of equal degree a plain number goes last, so pi and 3 print as "pi + 3".
  return !a.is(ExprKind::Number) && b.is(ExprKind::Number);
}

std::string print_expr(const Expr& x) {
  switch (x.kind()) {
    case ExprKind::Number: return ratio_text(x.value());
    case ExprKind::Pi: return "pi";
    case ExprKind::E: return "E";
    case ExprKind::ComplexInfinity: return "zoo";
    case ExprKind::Undefined: return "nan";
    case ExprKind::Symbol: return x.name();
    case ExprKind::Function:
      return std::string(function_name(x.function())) + "(" + print_expr(x.argument()) + ")";
    case ExprKind::Add: return print_sum(x);
    case ExprKind::Mul: return print_product(x);
    case ExprKind::Pow: return print_power(x);
  }
  return {};
}

std::string print_factor(const Expr& x) {
  if (x.is(ExprKind::Add)) return "(" + print_expr(x) + ")";
  return print_expr(x);
}

}  // namespace nuvo
