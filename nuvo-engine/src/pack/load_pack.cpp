/*
 * Turns the JSON text of a model pack into a Model, stopping at the first problem and handing its
 * message back as the error. load_pack parses the text and walks the document from the top; each
 * nested record has its own reader, which builds the record and returns it by value. Optional
 * members are looked up through `field`, which yields a shared null when there is none, so readers
 * only test the type of what they get. Formula trees go to read_expr_node and read_expr_list.
 * Where a pack has several problems, the order of the reads decides which one is reported.
 */
#include "pack/load_pack.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "num/float_text.h"
#include "py/value.h"
#include "text.h"
#include "units/exponent.h"

namespace nuvo {

namespace {

template <class T>
using Loaded = std::expected<T, std::string>;

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// One static null for the whole program, since `field` returns a reference and a temporary would
// be gone by the time the caller reads it.
const Json& null_json() {
  static const Json null;
  return null;
}

// The member's value; null when missing or when `object` is not an object.
const Json& field(const Json& object, std::string_view key) {
  const Json* value = object.find(key);
  return value ? *value : null_json();
}

bool read_bool_field(const Json& object, std::string_view key, bool fallback) {
  const Json& value = field(object, key);
  return value.is_bool() ? value.as_bool() : fallback;
}

// Lets callers loop without a type test; the empty array is static for the same reason as the null
// above.
const JsonArray& array_or_empty(const Json& value) {
  static const JsonArray empty;
  return value.is_array() ? value.items() : empty;
}

// ------------------------------------------------------------ numbers

// Decimal digits with an optional leading "+", within the unsigned range.
std::optional<std::uint64_t> read_uint64(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Only one plus has been removed, so "++1" and "-1" stop here.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be consumed: "3.0" and "1e2" stop at the point or the e, and
  // 18446744073709551616 is out of range, so all three give nothing.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

template <class Integer>
std::string int_text(Integer value) {
  // The text of a 64-bit integer has at most 20 characters, so to_chars cannot run out of room and
  // its error code is left unread.
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// A `min` or `max`: an integer keeps its digits as display text, any other
// finite number shows as Python's repr of the double.
std::optional<InputBound> read_bound(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  // Integers are tried first so that the text is built from the integer itself: 1 shows as "1",
  // whereas the double path below would show "1.0".
  if (const auto i = value.number_as_int64()) return InputBound{static_cast<double>(*i), int_text(*i)};
  const auto x = value.number_as_double();
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return InputBound{*x, float_repr(*x)};
}

// Works on the number's own text rather than its double, so only plain digits count as a length; a
// minus, a point or an exponent leaves the input without that bound.
std::optional<std::uint64_t> read_length_bound(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  return read_uint64(value.number_text());
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A float literal of a default text: an optional sign, then inf, infinity or
// nan in any case, or digits with an optional point and exponent (at least
// one digit before the exponent). No underscores, unlike Python's float().
bool is_float_literal(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity") ||
      equals_ignoring_case(text, "nan"))
    return true;
  std::size_t i = 0;
  const auto skip_digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
    return i - start;
  };
  // Digits before and after the point are counted together, which accepts "5." and ".5" but
  // refuses "." and "e3".
  std::size_t digits = skip_digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += skip_digits();
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (skip_digits() == 0) return false;
  }
  // Anything left over refuses the text, as in "1_000", where the scan stops at the underscore.
  return i == text.size();
}

// A default's value is a number or a text holding one. A missing value reads as null and ends in
// the "bad default" message, which names the relation and not the quantity.
Loaded<double> read_default_value(const Json& value, const Json& relation) {
  if (value.is_number()) {
    const auto x = value.number_as_double();
    // A number without a finite double reads as 0.0 rather than failing, while the text "inf"
    // passes the grammar below.
    return x && std::isfinite(*x) ? *x : 0.0;
  }
  if (value.is_string()) {
    const std::string_view text = trim_white_space(value.as_string());
    if (text.empty()) return fail("cannot parse float from empty string");
    if (!is_float_literal(text)) return fail("invalid float literal");
    // The grammar above is a subset of what parse_float_text accepts.
    return *parse_float_text(text);
  }
  return fail(read_text_field(relation, "key") + ": bad default");
}

// ------------------------------------------------------------ kinds

Loaded<QuantityKind> read_kind(const std::string& name, const Json& object) {
  QuantityKind kind;
  kind.name = name;
  const std::vector<std::string> dim = read_text_list_field(object, "dim");
  // A list shorter than dims leaves the remaining exponents at their initial value, and entries
  // beyond its size are ignored.
  for (std::size_t i = 0; i < dim.size() && i < kind.dims.size(); ++i) {
    const auto exponent = parse_exponent_text(dim[i]);
    if (!exponent) return fail("bad dimension of " + name);
    kind.dims[i] = *exponent;
  }
  kind.unit = read_text_field(object, "unit");
  kind.difference = read_bool_field(object, "difference", false);
  return kind;
}

// ------------------------------------------------------------ relations

Loaded<std::optional<QuantityDefault>> read_quantity_default(const Json& quantity,
                                                             const Json& relation) {
  const Json& object = field(quantity, "default");
  // No default is a success that holds nothing, which differs from the error of a default whose
  // value cannot be read.
  if (!object.is_object()) return std::nullopt;
  NUVO_TRY(value, read_default_value(field(object, "value"), relation));
  QuantityDefault out;
  out.value = value;
  out.unit = read_text_field(object, "unit");
  if (const Json& assumption = field(object, "assumption"); assumption.is_string())
    out.assumption = assumption.as_string();
  out.unless = read_text_list_field(object, "unless");
  return out;
}

// `symbols` maps each symbol to its description; `relation` is handed on only for the key that a
// default's error message names.
Loaded<Quantity> read_quantity(const std::string& symbol, const Json& symbols, const Json& relation) {
  const Json* object = symbols.find(symbol);
  if (object == nullptr) return fail("no entry found for key");
  NUVO_TRY(default_value, read_quantity_default(*object, relation));
  Quantity quantity;
  quantity.default_ = std::move(default_value);
  quantity.role = read_text_field(*object, "role");
  // An empty text counts as not given, because read_text_field returns the same empty text for a
  // missing member.
  if (quantity.role.empty()) quantity.role = "plain";
  quantity.sign = read_text_field(*object, "sign");
  if (quantity.sign.empty()) quantity.sign = "any";
  quantity.symbol = symbol;
  quantity.kind = read_text_field(*object, "kind");
  quantity.desc = read_text_field(*object, "desc");
  return quantity;
}

// `alt` and `variants` may be left out, and are skipped when they have another type. `form` is
// passed on even when it is null, leaving the verdict to read_expr_node, and the two term lists
// have to be arrays, if only empty ones.
Loaded<RelationForm> read_relation_form(const Json& object) {
  RelationForm form;
  if (const Json& alt = field(object, "alt"); alt.is_object()) {
    NUVO_TRY(node, read_expr_node(alt));
    form.alt = std::move(node);
  }
  if (const Json& variants = field(object, "variants"); variants.is_array()) {
    NUVO_TRY(nodes, read_expr_list(variants.items()));
    form.variants = std::move(nodes);
  }
  NUVO_TRY(main_form, read_expr_node(field(object, "form")));
  form.form = std::move(main_form);
  NUVO_TRY(terms, read_node_list_field(object, "terms"));
  form.terms = std::move(terms);
  NUVO_TRY(bounded, read_node_list_field(object, "bounded_terms"));
  form.bounded_terms = std::move(bounded);
  return form;
}

// Symbols are read before forms, and forms before the residual lists, so a relation lacking both
// symbols and forms reports "no symbols".
Loaded<Relation> read_relation(const Json& object) {
  Relation relation;
  const Json& symbols = field(object, "symbols");
  if (!symbols.is_object()) return fail("no symbols");
  // `order` decides which quantities exist and in what sequence: a symbol described in `symbols`
  // but not listed here is left out, and a relation without `order` gets no quantities.
  for (const std::string& symbol : read_text_list_field(object, "order")) {
    NUVO_TRY(quantity, read_quantity(symbol, symbols, object));
    relation.symbols.push_back(std::move(quantity));
  }

  const Json& forms = field(object, "forms");
  if (!forms.is_object()) return fail("no forms");
  for (const JsonMember& member : forms.members()) {
    if (!member.value.is_array()) return fail("bad forms");
    std::vector<RelationForm> list;
    for (const Json& element : member.value.items()) {
      NUVO_TRY(form, read_relation_form(element));
      list.push_back(std::move(form));
    }
    relation.forms.insert_or_assign(member.key, std::move(list));
  }

  relation.key = read_text_field(object, "key");
  relation.name = read_text_field(object, "name");
  relation.equation = read_text_field(object, "equation");
  relation.lhs = read_text_field(object, "lhs");
  relation.assumptions = read_text_list_field(object, "assumptions");
  relation.requires_ = read_text_list_field(object, "requires");
  relation.excludes = read_text_list_field(object, "excludes");
  relation.dimensions_consistent = read_bool_field(object, "dimensions_consistent", false);
  NUVO_TRY(residual_terms, read_node_list_field(object, "residual_terms"));
  relation.residual_terms = std::move(residual_terms);
  NUVO_TRY(residual_bounded, read_node_list_field(object, "residual_bounded"));
  relation.residual_bounded = std::move(residual_bounded);
  relation.family = read_text_field(object, "family");
  relation.examples = read_text_list_field(object, "examples");
  return relation;
}

// ------------------------------------------------------------ procedures

InputSpec read_input(const Json& object) {
  // Nothing here can fail: a member of the wrong type reads as its fallback, an empty list or an
  // absent bound, so this returns a plain InputSpec.
  InputSpec input;
  input.symbol = read_text_field(object, "symbol");
  input.kind = read_text_field(object, "kind");
  input.meaning = read_text_field(object, "meaning");
  input.required = read_bool_field(object, "required", true);
  input.type = read_text_field(object, "type");
  input.choices = read_text_list_field(object, "choices");
  input.min = read_bound(field(object, "min"));
  input.max = read_bound(field(object, "max"));
  input.min_length = read_length_bound(field(object, "min_length"));
  input.max_length = read_length_bound(field(object, "max_length"));
  return input;
}

Loaded<OutputSpec> read_output(const Json& object) {
  OutputSpec output;
  // Any value but null goes to the reader, so an `expr` of another type is for it to judge and is
  // not skipped as `alt` is in a relation form.
  if (const Json& expr = field(object, "expr"); !expr.is_null()) {
    NUVO_TRY(node, read_expr_node(expr));
    output.expr = std::move(node);
  }
  output.symbol = read_text_field(object, "symbol");
  output.kind = read_text_field(object, "kind");
  output.meaning = read_text_field(object, "meaning");
  return output;
}

Loaded<Condition> read_condition(const Json& object) {
  std::string text = read_text_field(object, "text");
  NUVO_TRY(diff, read_expr_node(field(object, "diff")));
  return Condition{std::move(text), std::move(diff), read_text_field(object, "op")};
}

Loaded<Equation> read_equation(const Json& object) {
  NUVO_TRY(lhs, read_expr_node(field(object, "lhs")));
  NUVO_TRY(rhs, read_expr_node(field(object, "rhs")));
  return Equation{std::move(lhs), std::move(rhs)};
}

// The four record lists may be absent and then stay empty, so failures come only from the formulas
// inside outputs, conditions and equations.
Loaded<Procedure> read_procedure(const Json& object) {
  Procedure procedure;
  for (const Json& element : array_or_empty(field(object, "inputs")))
    procedure.inputs.push_back(read_input(element));
  for (const Json& element : array_or_empty(field(object, "outputs"))) {
    NUVO_TRY(output, read_output(element));
    procedure.outputs.push_back(std::move(output));
  }
  for (const Json& element : array_or_empty(field(object, "conditions"))) {
    NUVO_TRY(condition, read_condition(element));
    procedure.conditions.push_back(std::move(condition));
  }
  for (const Json& element : array_or_empty(field(object, "equations"))) {
    NUVO_TRY(equation, read_equation(element));
    procedure.equations.push_back(std::move(equation));
  }
  procedure.key = read_text_field(object, "key");
  procedure.name = read_text_field(object, "name");
  procedure.method = read_text_field(object, "method");
  procedure.primary = read_text_field(object, "primary");
  procedure.assumptions = read_text_list_field(object, "assumptions");
  procedure.structured_example = read_text_field(object, "structured_example");
  procedure.native = read_bool_field(object, "native", false);
  procedure.topic = read_text_field(object, "topic");
  procedure.keywords = read_text_list_field(object, "keywords");
  procedure.templates = read_text_list_field(object, "templates");
  procedure.questions = read_text_list_field(object, "questions");
  return procedure;
}

std::string label_text(const Json& value) { return value.is_string() ? value.as_string() : std::string(); }

}  // namespace

std::string read_text_field(const Json& object, std::string_view key) {
  const Json& value = field(object, key);
  return value.is_string() ? value.as_string() : std::string();
}

// Skipping elements that are not strings closes the gap: ["a", 1, "b"] gives "a" and "b", so
// positions in the result can differ from those in the array.
std::vector<std::string> read_text_list_field(const Json& object, std::string_view key) {
  std::vector<std::string> texts;
  for (const Json& element : array_or_empty(field(object, key)))
    if (element.is_string()) texts.push_back(element.as_string());
  return texts;
}

// Unlike read_text_list_field, a missing array is an error here, so a pack has to write out an
// empty list.
std::expected<std::vector<FormulaNode>, std::string> read_node_list_field(const Json& object,
                                                                          std::string_view key) {
  const Json& value = field(object, key);
  if (!value.is_array()) return fail("expected a list");
  return read_expr_list(value.items());
}

std::expected<Model, std::string> load_pack(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed) {
    const JsonError& error = parsed.error();
    return fail(error.message + " at line " + int_text(error.line) + " column " +
                int_text(error.column));
  }
  const Json& pack = *parsed;
  Model model;

  const Json& kinds = field(pack, "kinds");
  // Kinds and relations are the two members a pack cannot do without; procedures, labels and the
  // rest below may be missing.
  if (!kinds.is_object()) return fail("no kinds");
  for (const JsonMember& member : kinds.members()) {
    NUVO_TRY(kind, read_kind(member.key, member.value));
    model.kinds.insert_or_assign(member.key, std::move(kind));
  }

  const Json& relations = field(pack, "relations");
  if (!relations.is_array()) return fail("no relations");
  for (const Json& element : relations.items()) {
    NUVO_TRY(relation, read_relation(element));
    model.relations.push_back(std::move(relation));
  }

  for (const Json& element : array_or_empty(field(pack, "procedures"))) {
    NUVO_TRY(procedure, read_procedure(element));
    model.procedures.push_back(std::move(procedure));
  }

  if (const Json& labels = field(pack, "labels"); labels.is_object()) {
    for (const JsonMember& member : labels.members()) {
      // A label is a pair of texts; an entry of any other length is skipped, while ["a", 1] is
      // kept as "a" and an empty text.
      if (!member.value.is_array() || member.value.items().size() != 2) continue;
      const JsonArray& pair = member.value.items();
      model.labels.insert_or_assign(member.key, std::pair(label_text(pair[0]), label_text(pair[1])));
    }
  }

  model.model = read_text_field(pack, "model");
  model.distribution = read_text_field(pack, "distribution");
  model.version = read_text_field(pack, "version");
  // Both are copied out of the parsed document, which ends with this function while the Model
  // lives on.
  model.terms = field(pack, "terms");
  model.forms = array_or_empty(field(pack, "forms"));
  return model;
}

}  // namespace nuvo
