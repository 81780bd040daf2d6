/*
 * Builds the runtime's boxed values and error objects, and supplies the text that kinds and errors
 * are printed with. The make functions for boxed kinds move their payload into a new box, whose
 * count starts at one, and hand it to PyValue::boxed as its first owner. A list has two forms:
 * make_list packs it as doubles when it can, and seq_items turns it general in place, so code that
 * holds packed doubles must expect the switch.
 */
#include "py/value.h"

#include <algorithm>

#include "panic.h"
#include "py/budget.h"
#include "text.h"

namespace nuvo {

// Indexed by the enumerator's number, so the table must follow the order of Kind entry for entry.
// Int and BigInt both read "int", since they differ only in storage.
std::string_view type_name(Kind kind) {
  static constexpr std::string_view names[] = {
      "NoneType", "bool", "int", "int", "float", "complex", "Fraction", "str", "list",
      "tuple", "dict", "set", "function", "re.Pattern", "re.Match", "Expr", "Poly", "mpf",
  };
  return names[static_cast<std::size_t>(kind)];
}

namespace {

// Must keep the order of ErrorKind, whose number indexes it.
constexpr std::string_view kErrorNames[] = {
    "Value", "ZeroDivision", "Overflow", "Type", "Key", "Index", "Unsupported", "Other",
};

bool carries_message(ErrorKind kind) {
  return kind != ErrorKind::ZeroDivision && kind != ErrorKind::Overflow && kind != ErrorKind::Index;
}

void append_debug_escaped(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  for (char32_t c : collect_chars(text)) {
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
          out += "\\u{";
          bool started = false;
          for (int shift = 20; shift >= 0; shift -= 4) {
            unsigned digit = (c >> shift) & 0xf;
            if (digit != 0 || started || shift == 0) {
              out += hex[digit];
              started = true;
            }
          }
          out += '}';
        } else {
          append_utf8(out, c);
        }
    }
  }
}

}  // namespace

std::string PyError::debug_text() const {
  std::string out(kErrorNames[static_cast<std::size_t>(kind)]);
  if (carries_message(kind)) {
    out += "(\"";
    append_debug_escaped(out, message);
    out += "\")";
  }
  return out;
}

// Box has a virtual destructor, so deleting through the base also destroys the derived payload.
void PyValue::free_box(Box* box) noexcept { delete box; }

void PyValue::not_a_float() const {
  panic("a float read from a value of kind " + std::string(type_name(kind_)));
}

PyValue make_str(std::string text) { return PyValue::boxed(Kind::Str, new StrBox(std::move(text))); }

PyValue make_list(std::vector<PyValue> items) {
  // An empty vector passes this test too, so an empty list starts out packed.
  if (!std::ranges::all_of(items, [](const PyValue& item) { return item.is(Kind::Float); }))
    return PyValue::boxed(Kind::List, new SeqBox(std::move(items)));
  std::vector<double> floats;
  floats.reserve(items.size());
  for (const PyValue& item : items) floats.push_back(item.as_float());
  return make_float_list(std::move(floats));
}

PyValue make_float_list(std::vector<double> items) {
  return PyValue::boxed(Kind::List, new SeqBox(std::move(items)));
}

// The box itself changes, so every value sharing it sees the general form. The doubles stay behind
// but do not follow later changes to the items.
std::vector<PyValue>& seq_items(const PyValue& v) {
  SeqBox& box = v.payload<SeqBox>();
  if (box.packed) {
    box.items.reserve(box.floats.size());
    for (double x : box.floats) box.items.push_back(make_float(x));
    box.packed = false;
  }
  return box.items;
}

PyValue make_tuple(std::vector<PyValue> items) {
  return PyValue::boxed(Kind::Tuple, new SeqBox(std::move(items)));
}

PyValue make_set(std::vector<PyValue> distinct_items) {
  return PyValue::boxed(Kind::Set, new SeqBox(std::move(distinct_items)));
}

PyValue make_dict(std::vector<std::pair<PyValue, PyValue>> pairs) {
  return PyValue::boxed(Kind::Dict, new DictBox(std::move(pairs)));
}

PyValue make_function(PyFunction call) {
  return PyValue::boxed(Kind::Function, new FunctionBox(std::move(call)));
}

PyValue make_fraction(Rational value) {
  return PyValue::boxed(Kind::Fraction, new FractionBox(std::move(value)));
}

// Reduction also moves the sign to the numerator: 6 over -4 becomes -3/2.
Rational make_ratio(BigInteger numerator, BigInteger denominator) {
  Rational r(std::move(numerator), std::move(denominator));
  r.canonicalize();
  return r;
}

PyError value_error(std::string message) { return {ErrorKind::Value, std::move(message)}; }
PyError type_error(std::string message) { return {ErrorKind::Type, std::move(message)}; }
PyError key_error(std::string message) { return {ErrorKind::Key, std::move(message)}; }
PyError unsupported(std::string message) { return {ErrorKind::Unsupported, std::move(message)}; }
PyError other_error(std::string message) { return {ErrorKind::Other, std::move(message)}; }

PyError work_limit_error() { return unsupported("work limit"); }

}  // namespace nuvo
