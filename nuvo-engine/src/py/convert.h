#pragma once
// Truth values and the conversions every operation starts from: to an index,
// a double, a complex pair and an exact rational.
#include <cstdint>
#include <expected>
#include <optional>

#include "py/value.h"

namespace nuvo {

bool truthy(const PyValue& v);
std::expected<std::int64_t, PyError> to_index(const PyValue& v);

std::expected<double, PyError> to_float_slow(const PyValue& v);
inline std::expected<double, PyError> to_float(const PyValue& v) {
  if (v.is(Kind::Float)) [[likely]]
    return v.as_float();
  if (v.is(Kind::Int)) return static_cast<double>(v.as_int());
  return to_float_slow(v);
}

std::optional<PyValue::ComplexParts> to_complex(const PyValue& v);
// bool, int, big int and Fraction exactly; nothing for other kinds.
std::optional<Rational> exact_rational(const PyValue& v);
// The exact value of a double (float.as_integer_ratio).
std::expected<Rational, PyError> fraction_from_float(double x);

}  // namespace nuvo
