#pragma once
// The symbolic expression: an immutable tagged value whose builders keep every
// expression in one canonical form, so that equal expressions are structurally
// equal and print alike. Parts are shared by non-atomic reference counts: an
// expression belongs to one thread.
#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuvo {

using BigInteger = mpz_class;
using Rational = mpq_class;  // reduced, positive denominator

// The order is the first key of expr_order.
enum class ExprKind : std::uint8_t {
  Number, Pi, E, Symbol, Add, Mul, Pow, Function, ComplexInfinity, Undefined,
};

// The order is the order of function nodes in expr_order.
enum class ExprFunction : std::uint8_t {
  Sin, Cos, Tan, Sec, Csc, Cot, Asin, Acos, Atan, Sinh, Cosh, Tanh, Exp, Log, Abs,
};

std::string_view function_name(ExprFunction kind);

// Base of the shared parts of an expression.
struct ExprNode {
  std::uint32_t refs = 1;
  ExprNode() = default;
  ExprNode(const ExprNode&) = delete;
  ExprNode& operator=(const ExprNode&) = delete;
  virtual ~ExprNode() = default;
};

// An owning, non-atomic reference to a node.
class NodeRef {
 public:
  NodeRef() = default;
  explicit NodeRef(ExprNode* node) : node_(node) {}
  NodeRef(const NodeRef& other) : node_(other.node_) {
    if (node_) ++node_->refs;
  }
  NodeRef(NodeRef&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  NodeRef& operator=(NodeRef other) noexcept {
    std::swap(node_, other.node_);
    return *this;
  }
  ~NodeRef() {
    if (node_ && --node_->refs == 0) delete node_;
  }
  ExprNode* get() const { return node_; }

 private:
  ExprNode* node_ = nullptr;
};

class Expr {
 public:
  Expr() : kind_(ExprKind::Number) {}  // the Number 0
  static Expr number(Rational value);
  static Expr integer(long value);
  static Expr ratio(long numerator, long denominator);
  static Expr constant(ExprKind kind);  // Pi, E, ComplexInfinity, Undefined
  static Expr symbol(std::string name);
  // Raw nodes: the caller keeps the canonical invariants.
  static Expr add_node(std::vector<Expr> terms);
  static Expr mul_node(std::vector<Expr> factors);
  static Expr pow_node(Expr base, Expr exponent);
  static Expr function_node(ExprFunction kind, Expr argument);

  ExprKind kind() const { return kind_; }
  bool is(ExprKind k) const { return kind_ == k; }
  // Payload readers; the caller has checked the kind.
  const Rational& value() const { return number_; }
  const std::string& name() const;
  const std::vector<Expr>& items() const;  // terms of an Add, factors of a Mul
  const Expr& base() const;
  const Expr& exponent() const;
  ExprFunction function() const { return function_; }
  const Expr& argument() const;
  const ExprNode* node() const { return node_.get(); }

 private:
  ExprKind kind_;
  ExprFunction function_ = ExprFunction::Sin;
  Rational number_;
  NodeRef node_;
};

// Less, Equal or Greater as -1, 0, 1.
int expr_order(const Expr& a, const Expr& b);
bool expr_equal(const Expr& a, const Expr& b);
inline Expr clone_expr(const Expr& x) { return x; }
inline Rational clone_ratio(const Rational& r) { return r; }

bool is_number(const Expr& x, long value);
inline bool is_one_number(const Expr& x) { return is_number(x, 1); }
bool is_integer_number(const Expr& x);
Rational ratio_abs(const Rational& r);
Rational make_rational(long numerator, long denominator);

Expr make_sum(std::vector<Expr> terms);
Expr make_product(std::vector<Expr> factors);
Expr expr_add(Expr a, Expr b);
Expr expr_sub(Expr a, Expr b);
Expr expr_mul(Expr a, Expr b);
Expr expr_div(Expr a, Expr b);
Expr expr_neg(Expr x);
Expr expr_sqrt(Expr x);

// The numeric coefficient of a term and the rest.
std::pair<Rational, Expr> split_coefficient(const Expr& x);
Expr scale_term(Rational c, Expr t);

// Appends the free symbols of x not yet listed, in order of first appearance.
void collect_symbols(const Expr& x, std::vector<std::string>& names);
bool has_no_symbols(const Expr& x);

// Walks a polynomial's terms: coefficients in ascending degree times powers of
// the generator, skipping zero coefficients.
struct PolyTermWalk {
  std::span<const Rational> coefficients;
  std::size_t degree = 0;
  Expr generator;
};
std::optional<Expr> next_poly_term(PolyTermWalk& walk);

}  // namespace nuvo
