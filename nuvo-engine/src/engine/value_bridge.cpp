/*
 * Carries values across the border of the runtime in both directions: coerced inputs are built
 * into new runtime values, and result values are walked recursively into JSON. The walk keeps a
 * stack of the containers it is currently inside, so a value that holds itself ends in null
 * instead of endless recursion. Each output conversion starts with a new writer, so no state
 * passes from one call to the next. A separate helper splits a JSON list input into its items.
 */
#include "engine/value_bridge.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "panic.h"
#include "py/bigint.h"
#include "py/repr.h"
#include "pympf.h"
#include "pysym/value.h"

namespace nuvo {

PyValue input_to_value(const NativeInput& input) {
  switch (input.kind()) {
    case NativeKind::Number: return make_float(input.as_number());
    case NativeKind::Integer: return make_int(input.as_integer());
    case NativeKind::Text: return make_str(input.as_text());
    case NativeKind::Boolean: return make_bool(input.as_boolean());
    case NativeKind::Vector: return make_float_list(input.as_vector());
    case NativeKind::Matrix: {
      std::vector<PyValue> rows;
      rows.reserve(input.as_matrix().size());
      for (const std::vector<double>& row : input.as_matrix()) rows.push_back(make_float_list(row));
      return make_list(std::move(rows));
    }
    case NativeKind::Edges: {
      std::vector<PyValue> edges;
      edges.reserve(input.as_edges().size());
      for (const Edge& e : input.as_edges()) {
        std::vector<PyValue> parts{make_str(e.u), make_str(e.v)};
        // The weight is decided edge by edge, so one list may mix pairs and triples.
        if (e.weight) parts.push_back(make_float(*e.weight));
        edges.push_back(make_tuple(std::move(parts)));
      }
      return make_list(std::move(edges));
    }
  }
  // The switch has no default and each of its cases returns, so only a kind outside them gets
  // here.
  panic("input_to_value: unknown NativeInput kind");
}

namespace {

// The same limit the runtime's comparisons and repr use for nesting.
constexpr std::size_t kMaxNesting = 400;

Json float_output(double x) {
  // Adding 0.0 turns -0.0 into 0.0 and leaves every other double as it is;
  // Json::real writes null for NaN and the infinities.
  return Json::real(x + 0.0);
}

class OutputWriter {
 public:
  Json convert(const PyValue& v) {
    switch (v.kind()) {
      case Kind::None: return Json();
      case Kind::Bool: return Json::boolean(v.as_bool());
      case Kind::Int: return Json::integer(v.as_int());
      case Kind::BigInt: {
        // The digits enter the JSON number as text and not through a double, so a large integer is
        // not rounded.
        const auto digits = bigint_to_decimal(bigint_value(v));
        return digits ? Json::number(*digits) : Json();
      }
      case Kind::Float: return float_output(v.as_float());
      case Kind::Complex: {
        const auto [re, im] = v.as_complex();
        JsonObject parts;
        parts.push_back({"re", float_output(re)});
        parts.push_back({"im", float_output(im)});
        return Json::object(std::move(parts));
      }
      case Kind::Fraction: return float_output(ratio_to_double(fraction_value(v)));
      case Kind::Str: return Json::string(str_text(v));
      case Kind::List:
      case Kind::Tuple:
      case Kind::Set:
      case Kind::Dict: return container(v);
      case Kind::Function:
      case Kind::Pattern:
      case Kind::Match: return Json();
      case Kind::Mpf: return float_output(mpf_to_double(mpf_value(v)));
      case Kind::Expr:
      case Kind::Poly:
        // An Expr without free symbols as its evaluated double, else the printed text.
        if (auto d = symbolic_output_value(v)) return float_output(*d);
        return Json::string(symbolic_output_text(v));
    }
    panic("value_to_output: no conversion for " + std::string(type_name(v.kind())));
  }

 private:
  Json container(const PyValue& v) {
    // A container already open further out would repeat itself without end
    // (and twice per level when it holds itself twice); it becomes null, as
    // does anything nested past the limit.
    const Box* box = v.box();
    // Containers are compared by identity and only against those still open. With x = [1], the
    // list [x, x] is written in full as [[1], [1]], since x is closed again before its second
    // turn, while a list whose one item is itself becomes [null].
    if (open_.size() >= kMaxNesting || std::ranges::find(open_, box) != open_.end()) return Json();
    open_.push_back(box);
    Json out = v.is(Kind::Dict) ? dict(v) : array(v);
    open_.pop_back();
    return out;
  }

  Json array(const PyValue& v) {
    const SeqView values = seq_view(v);
    if (const auto floats = values.floats()) {
      // Kept as doubles, as float_output writes each.
      std::vector<double> reals;
      reals.reserve(floats->size());
      // These items bypass float_output, so the sign of a negative zero has to be dropped here.
      for (const double x : *floats) reals.push_back(x + 0.0);
      return Json::reals(std::move(reals));
    }
    JsonArray items;
    items.reserve(values.size());
    for (const PyValue& item : values) items.push_back(convert(item));
    return Json::array(std::move(items));
  }

  Json dict(const PyValue& v) {
    JsonObject members;
    std::unordered_map<std::string, std::size_t> position;
    for (const auto& [key, value] : dict_pairs(v)) {
      std::string text = py_str(key);
      // The map holds each key text's index in members, and members.size() is the index a new
      // member is about to get. Keys 1 and "1" share the text "1": {1: "a", 2: "c", "1": "b"}
      // gives {"1": "b", "2": "c"}.
      const auto [at, fresh] = position.try_emplace(text, members.size());
      if (fresh) {
        members.push_back({std::move(text), convert(value)});
      } else {
        members[at->second].value = convert(value);
      }
    }
    return Json::object(std::move(members));
  }

  // The containers being written, outermost first; the size is the current nesting depth. The
  // pointers are only compared, and each push is matched by a pop once the container is written.
  std::vector<const Box*> open_;
};

}  // namespace

Json value_to_output(const PyValue& value) { return OutputWriter().convert(value); }

// An empty array or object gives an empty list, which callers can tell from nullopt, the sign that
// the value is no JSON list at all.
std::optional<std::vector<InputValue>> json_to_input_list(const InputValue& value) {
  if (!value.is_json()) return std::nullopt;
  const Json& json = value.as_json();
  std::vector<InputValue> out;
  if (json.is_array()) {
    out.reserve(json.items().size());
    for (const Json& item : json.items()) out.push_back(json_to_input(item));
  } else if (json.is_object()) {
    out.reserve(json.members().size());
    for (const JsonMember& m : json.members()) out.push_back(InputValue::text(m.key));
  } else {
    return std::nullopt;
  }
  return out;
}

}  // namespace nuvo
