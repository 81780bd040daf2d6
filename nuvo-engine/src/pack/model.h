#pragma once
// The model as the rest of the program sees it: the records that load_pack
// builds from the model pack, and the native dispatcher that the model's own
// registration adds. Every record owns its fields; nothing points into the
// parsed document.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "expr/formula_node.h"
#include "json.h"
#include "pack/native_result.h"
#include "units/exponent.h"

namespace nuvo {

// A quantity kind of the pack. (`Kind` is the value runtime's type tag.)
struct QuantityKind {
  std::string name;
  std::string unit;  // SI unit text as shown to users; "1" for none
  Dimension dims{};
  // A difference of its quantity: converting to SI applies a unit's scale but
  // not its offset.
  bool difference = false;
};

struct QuantityDefault {
  double value = 0.0;
  std::string unit;
  std::optional<std::string> assumption;
  std::vector<std::string> unless;
};

struct Quantity {
  std::string symbol;
  std::string kind;
  std::string role;  // "plain" when the pack gives none
  std::string sign;  // "any" when the pack gives none
  std::string desc;
  std::optional<QuantityDefault> default_;  // `default` in the pack
};

struct RelationForm {
  std::optional<FormulaNode> alt;
  std::vector<FormulaNode> variants;
  FormulaNode form;
  std::vector<FormulaNode> terms;
  std::vector<FormulaNode> bounded_terms;
};

// A formula capability: quantities tied by one relation.
struct Relation {
  std::string key;
  std::string name;
  std::string equation;
  std::string lhs;
  std::vector<Quantity> symbols;  // in the order of the pack's `order`
  std::vector<std::string> assumptions;
  std::vector<std::string> requires_;  // `requires` in the pack
  std::vector<std::string> excludes;
  std::unordered_map<std::string, std::vector<RelationForm>> forms;
  std::vector<FormulaNode> residual_terms;
  std::vector<FormulaNode> residual_bounded;
  std::string family;
  std::vector<std::string> examples;
  bool dimensions_consistent = false;
};

// A bound of an input's value with the text that messages print ("1", "2.5").
struct InputBound {
  double value = 0.0;
  std::string text;
};

struct InputSpec {
  std::string symbol;
  std::string kind;
  std::string meaning;
  bool required = true;
  std::string type;  // "number", "integer", "vector", "choice", "matrix", "edges", "text", "boolean"
  std::vector<std::string> choices;
  std::optional<InputBound> min;
  std::optional<InputBound> max;
  std::optional<std::uint64_t> min_length;
  std::optional<std::uint64_t> max_length;
};

struct OutputSpec {
  std::string symbol;
  std::string kind;
  std::string meaning;
  std::optional<FormulaNode> expr;
};

struct Condition {
  std::string text;
  FormulaNode diff;  // compared with zero by `op`
  std::string op;
};

struct Equation {
  FormulaNode lhs;
  FormulaNode rhs;
};

// A procedure capability.
struct Procedure {
  std::string key;
  std::string name;
  std::string method;
  std::string primary;
  std::vector<InputSpec> inputs;
  std::vector<OutputSpec> outputs;
  std::vector<Condition> conditions;
  std::vector<Equation> equations;
  std::vector<std::string> assumptions;
  std::string structured_example;
  std::string topic;
  std::vector<std::string> keywords;
  std::vector<std::string> templates;
  std::vector<std::string> questions;
  bool native = false;
};

struct Model {
  std::string model;
  std::string distribution;
  std::string version;
  std::vector<Relation> relations;
  std::vector<Procedure> procedures;
  std::vector<Json> forms;  // documented questions, for the question reader
  Json terms;               // term tables, for the question reader
  std::unordered_map<std::string, QuantityKind> kinds;
  std::unordered_map<std::string, std::pair<std::string, std::string>> labels;
  // The native procedures' entry; load_pack leaves it empty and the model's
  // registration sets it.
  NativeDispatcher dispatcher = nullptr;
  // What the engine's own refusals of lists say for a native procedure, where
  // the model registers it.
  NativeListsRefusal lists_refusal = nullptr;
  NativeListNames list_names = nullptr;
};

}  // namespace nuvo
