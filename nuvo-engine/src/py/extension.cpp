/*
 * Gives extension kinds their fallback answers and picks which operand's box computes a binary
 * operation. A kind that overrides nothing gets an error for arithmetic on itself, method calls
 * and subscripts, while binop, equals and order answer with nothing or false.
 */
#include "py/extension.h"

#include "py/arith.h"

namespace nuvo {

std::expected<double, PyError> ExtensionBox::to_float() const {
  return std::unexpected(type_error("a number is required"));
}

PyResult ExtensionBox::negate(const PyValue&) const { return std::unexpected(unsupported_operand("unary -")); }

PyResult ExtensionBox::absolute(const PyValue&) const { return std::unexpected(unsupported_operand("abs")); }

std::optional<PyResult> ExtensionBox::binop(const PyValue&, const PyValue&, std::string_view) const {
  return std::nullopt;
}

bool ExtensionBox::equals(const PyValue&, const PyValue&) const { return false; }

PartialOrdering ExtensionBox::order(const PyValue&, const PyValue&) const { return std::nullopt; }

PyResult ExtensionBox::call_method(const PyValue&, std::string_view name, std::span<const PyValue>) const {
  return std::unexpected(unsupported("method ." + std::string(name)));
}

PyResult ExtensionBox::getitem(const PyValue&, const PyValue&) const {
  return std::unexpected(type_error("object is not subscriptable"));
}

std::optional<PyResult> extension_binop_slow(const PyValue& a, const PyValue& b, std::string_view op) {
  // An mpf box that returns nothing lets a symbolic operand try next. An error it returns is still
  // an answer, so it ends the search.
  if (is_mpf(a) || is_mpf(b))
    if (std::optional<PyResult> result = deciding_box(a, b, is_mpf).binop(a, b, op)) return result;
  if (is_symbolic(a) || is_symbolic(b)) return deciding_box(a, b, is_symbolic).binop(a, b, op);
  return std::nullopt;
}

}  // namespace nuvo
