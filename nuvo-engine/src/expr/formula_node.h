#pragma once
// Formula trees of the model pack (output formulas, conditions, equations,
// and the forms and residual terms of formula capabilities) and their reader.
// A tree is built once when the pack loads and only read afterwards.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "json.h"

namespace nuvo {

// The functions a Call may name; the order is the pack's function code.
enum class FunctionKind : std::uint8_t {
  Sin, Cos, Tan, Asin, Acos, Atan, Exp, Expm1, Log, Log1p, Abs, Sinh, Cosh, Tanh,
  LambertW0,   // principal branch
  LambertWm1,  // lower branch
};

struct FormulaNode {
  struct Number {
    double value;
    bool operator==(const Number&) const = default;
  };
  // p / q, kept as written: the evaluator reads 1/3 and -1/3 as cube-root powers.
  struct Quotient {
    double p, q;
    bool operator==(const Quotient&) const = default;
  };
  struct Complex {
    double re, im;
    bool operator==(const Complex&) const = default;
  };
  struct Symbol {
    std::string name;
    bool operator==(const Symbol&) const = default;
  };
  struct Sum {
    std::vector<FormulaNode> terms;
    bool operator==(const Sum&) const = default;
  };
  struct Product {
    std::vector<FormulaNode> factors;
    bool operator==(const Product&) const = default;
  };
  // Both operands are always set; copies are deep.
  struct Power {
    std::unique_ptr<FormulaNode> base, exponent;
    Power(FormulaNode b, FormulaNode e);
    Power(const Power& other);
    Power(Power&&) noexcept = default;
    Power& operator=(const Power& other);
    Power& operator=(Power&&) noexcept = default;
    ~Power();
    bool operator==(const Power& other) const;
  };
  struct Call {
    FunctionKind function;
    std::vector<FormulaNode> args;
    bool operator==(const Call&) const = default;
  };

  std::variant<Number, Quotient, Complex, Symbol, Sum, Product, Power, Call> node;

  bool operator==(const FormulaNode&) const = default;
};

// Reads one node (a JSON object) and its children depth first. The first
// problem met is the error: "an expression node must be an object", "bad
// number", "unknown constant <name>", "bad quotient", "bad complex", "bad
// symbol", "bad list", "bad power", "unsupported function <name>", "bad
// <name> arguments", "bad LambertW branch", "unsupported LambertW branch
// <value>" or "unknown expression node".
std::expected<FormulaNode, std::string> read_expr_node(const Json& value);

// Reads each element in order with read_expr_node, stopping at the first
// error.
std::expected<std::vector<FormulaNode>, std::string> read_expr_list(std::span<const Json> values);

}  // namespace nuvo
