#pragma once
// The kinds defined above the runtime (re.Pattern and re.Match values, the
// symbolic Expr and Poly values, mpf floats) bring their operations with their
// boxes: the runtime calls these members and includes none of the modules that
// define the kinds. A box's operations come with its vtable, so they are there
// wherever such a value exists, with nothing to register first.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "py/compare.h"
#include "py/value.h"

namespace nuvo {

// Each member's default is what the runtime answers for a kind that has no
// such operation.
struct ExtensionBox : Box {
  virtual std::string repr() const = 0;
  virtual bool truthy() const { return true; }
  // float(x): "a number is required" by default.
  virtual std::expected<double, PyError> to_float() const;
  // The exact rational the value stands for, when it is a plain number.
  virtual std::optional<Rational> exact_value() const { return std::nullopt; }
  // -x and abs(x) of `self`, the value that holds this box.
  virtual PyResult negate(const PyValue& self) const;
  virtual PyResult absolute(const PyValue& self) const;
  // a op b (op one of + - * / **) with this box in a or b; nothing leaves the
  // pair to the runtime's own rows.
  virtual std::optional<PyResult> binop(const PyValue& a, const PyValue& b, std::string_view op) const;
  // a == b and the order of a and b, with this box in a or b.
  virtual bool equals(const PyValue& a, const PyValue& b) const;
  virtual PartialOrdering order(const PyValue& a, const PyValue& b) const;
  // self.name(*args) and self[key].
  virtual PyResult call_method(const PyValue& self, std::string_view name, std::span<const PyValue> args) const;
  virtual PyResult getitem(const PyValue& self, const PyValue& key) const;
};

// Pattern, Match, Expr, Poly and Mpf: the kinds whose boxes are ExtensionBoxes.
inline bool is_extension(const PyValue& v) { return v.kind() >= Kind::Pattern; }
inline const ExtensionBox& extension_of(const PyValue& v) { return v.payload<ExtensionBox>(); }

inline bool is_symbolic(const PyValue& v) { return v.is(Kind::Expr) || v.is(Kind::Poly); }

// The box that decides an operation on a pair: a's when a passes `chosen`,
// else b's. The caller has checked that one of them passes.
template <class Chosen>
const ExtensionBox& deciding_box(const PyValue& a, const PyValue& b, Chosen chosen) {
  return extension_of(chosen(a) ? a : b);
}

inline bool is_mpf(const PyValue& v) { return v.is(Kind::Mpf); }

std::optional<PyResult> extension_binop_slow(const PyValue& a, const PyValue& b, std::string_view op);
// a op b handed to an mpf operand first, then to a symbolic one; nothing when
// neither takes the pair. Inline: the operators' slow paths ask it for every pair.
inline std::optional<PyResult> extension_binop(const PyValue& a, const PyValue& b, std::string_view op) {
  if (!is_extension(a) && !is_extension(b)) [[likely]]
    return std::nullopt;
  return extension_binop_slow(a, b, op);
}

}  // namespace nuvo
