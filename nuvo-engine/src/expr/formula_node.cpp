/*
 * Turns the pack's JSON expressions into FormulaNode trees and defines the copying and comparison
 * of Power nodes. read_expr_node picks the node type from the key it finds, and reads children
 * through read_node_array and read_expr_list, which call it again for each element, so recursion
 * follows the nesting of the JSON. Errors are plain strings, and the first one abandons the whole
 * tree. Argument counts and finite numbers are checked here, which is what the evaluator builds
 * on.
 */
#include "expr/formula_node.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "py/value.h"

namespace nuvo {

FormulaNode::Power::Power(FormulaNode b, FormulaNode e)
    : base(std::make_unique<FormulaNode>(std::move(b))),
      exponent(std::make_unique<FormulaNode>(std::move(e))) {}

// Copies both subtrees recursively. It dereferences the operands, so a moved-from Power, whose
// pointers are null, must not be copied or compared.
FormulaNode::Power::Power(const Power& other)
    : base(std::make_unique<FormulaNode>(*other.base)),
      exponent(std::make_unique<FormulaNode>(*other.exponent)) {}

// The copy is complete before the old operands are released. A failed allocation leaves the target
// unchanged, and the source may even lie inside the tree being replaced.
FormulaNode::Power& FormulaNode::Power::operator=(const Power& other) {
  if (this != &other) *this = Power(other);
  return *this;
}

// Defaulted here because unique_ptr needs the complete FormulaNode to delete it, and inside the
// struct that type is still incomplete.
FormulaNode::Power::~Power() = default;

// Compares the trees; a defaulted operator would compare the pointers, and a copy would never
// equal its source.
bool FormulaNode::Power::operator==(const Power& other) const {
  return *base == *other.base && *exponent == *other.exponent;
}

namespace {

using NodeResult = std::expected<FormulaNode, std::string>;
using ListResult = std::expected<std::vector<FormulaNode>, std::string>;

// Names match exactly, including the capital in Abs. LambertW is absent because its kind depends
// on its arguments as well.
constexpr std::array<std::pair<std::string_view, FunctionKind>, 14> kFunctions = {{
    {"sin", FunctionKind::Sin},     {"cos", FunctionKind::Cos},   {"tan", FunctionKind::Tan},
    {"asin", FunctionKind::Asin},   {"acos", FunctionKind::Acos}, {"atan", FunctionKind::Atan},
    {"exp", FunctionKind::Exp},     {"expm1", FunctionKind::Expm1}, {"log", FunctionKind::Log},
    {"log1p", FunctionKind::Log1p}, {"Abs", FunctionKind::Abs},   {"sinh", FunctionKind::Sinh},
    {"cosh", FunctionKind::Cosh},   {"tanh", FunctionKind::Tanh},
}};

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

FormulaNode make(auto variant) { return FormulaNode{std::move(variant)}; }

std::optional<double> finite_number(const Json& value) {
  const auto x = value.number_as_double();
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

// An element of a "q" or "c" pair: a finite number, else the default.
double pair_element(const Json& value, double fallback) {
  return finite_number(value).value_or(fallback);
}

// The list variant of "+", "*", "^" and call arguments: the value must be an
// array.
ListResult read_node_array(const Json& value) {
  if (!value.is_array()) return fail("bad list");
  return read_expr_list(value.items());
}

// 1.0 prints as 1, 0.5 as 0.5.
std::string plain_decimal(double x) {
  // Fixed notation can be long: 1e308 takes 309 digits, and the smallest doubles some 325
  // characters. The buffer holds them all.
  std::array<char, 400> buffer;
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                       std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer.data(), end) : std::string();
}

// Expects an array of one or two elements, which read_call checks first. The branch must be a
// literal number node such as {"n": -1}; it is read from the JSON and not evaluated, so a quotient
// or symbol there is an error.
std::expected<FunctionKind, std::string> lambert_branch(const Json& args) {
  const JsonArray& items = args.items();
  if (items.size() == 1) return FunctionKind::LambertW0;
  const Json* n = items[1].find("n");
  const std::optional<double> branch = n ? n->number_as_double() : std::nullopt;
  if (!branch) return fail("bad LambertW branch");
  if (*branch == 0.0) return FunctionKind::LambertW0;
  if (*branch == -1.0) return FunctionKind::LambertWm1;
  return fail("unsupported LambertW branch " + plain_decimal(*branch));
}

NodeResult read_call(const Json& f, const Json& a) {
  const std::string_view name = f.is_string() ? std::string_view(f.as_string()) : std::string_view();
  std::optional<FunctionKind> function;
  if (name == "LambertW") {
    if (!a.is_array() || a.items().empty() || a.items().size() > 2)
      return fail("bad LambertW arguments");
    NUVO_TRY(branch, lambert_branch(a));
    function = branch;
  } else {
    for (const auto& [known, kind] : kFunctions)
      if (known == name) function = kind;
    if (!function) return fail("unsupported function " + std::string(name));
  }
  // For LambertW this keeps the branch node as a second argument, although the function kind
  // already encodes it.
  NUVO_TRY(args, read_node_array(a));
  // Evaluation takes the first argument; a call without one is malformed.
  if (args.empty()) return fail("bad " + std::string(name) + " arguments");
  return make(FormulaNode::Call{*function, std::move(args)});
}

}  // namespace

NodeResult read_expr_node(const Json& value) {
  if (!value.is_object()) return fail("an expression node must be an object");

  // The keys are tested in a fixed order, so an object with several of them is read by the first
  // that applies.
  if (const Json* n = value.find("n")) {
    const auto x = finite_number(*n);
    if (!x) return fail("bad number");
    return make(FormulaNode::Number{*x});
  }
  // A "k" that is not a string, or a "q" below that is not an array, falls through to the later
  // keys; the other keys report an error at once. Constants become ordinary Number nodes.
  if (const Json* k = value.find("k"); k && k->is_string()) {
    if (k->as_string() == "e") return make(FormulaNode::Number{2.718281828459045});
    if (k->as_string() == "pi") return make(FormulaNode::Number{3.141592653589793});
    return fail("unknown constant " + k->as_string());
  }
  if (const Json* q = value.find("q"); q && q->is_array()) {
    if (q->items().size() < 2) return fail("bad quotient");
    // An element that is not a finite number does not fail: ["x", 2] reads as 0/2 and [1, "x"] as
    // 1/1. Elements after the second are ignored.
    return make(FormulaNode::Quotient{pair_element(q->items()[0], 0.0), pair_element(q->items()[1], 1.0)});
  }
  if (const Json* c = value.find("c")) {
    if (!c->is_array() || c->items().size() < 2) return fail("bad complex");
    return make(FormulaNode::Complex{pair_element(c->items()[0], 0.0), pair_element(c->items()[1], 0.0)});
  }
  if (const Json* s = value.find("s")) {
    if (!s->is_string()) return fail("bad symbol");
    return make(FormulaNode::Symbol{s->as_string()});
  }
  if (const Json* terms = value.find("+")) {
    NUVO_TRY(list, read_node_array(*terms));
    return make(FormulaNode::Sum{std::move(list)});
  }
  if (const Json* factors = value.find("*")) {
    NUVO_TRY(list, read_node_array(*factors));
    return make(FormulaNode::Product{std::move(list)});
  }
  if (const Json* power = value.find("^")) {
    NUVO_TRY(list, read_node_array(*power));
    // A list [a, b, c] therefore gives b^c, while a single element is an error.
    const std::size_t count = list.size();
    if (count < 2) return fail("bad power");
    // Elements before the last two are dropped.
    return make(FormulaNode::Power(std::move(list[count - 2]), std::move(list[count - 1])));
  }
  const Json* f = value.find("f");
  const Json* a = value.find("a");
  if (f && a) return read_call(*f, *a);
  return fail("unknown expression node");
}

ListResult read_expr_list(std::span<const Json> values) {
  std::vector<FormulaNode> nodes;
  nodes.reserve(values.size());
  for (const Json& value : values) {
    NUVO_TRY(node, read_expr_node(value));
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace nuvo
