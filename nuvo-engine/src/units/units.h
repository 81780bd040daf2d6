#pragma once
// Unit texts such as km/h, m/s², kPa or °C read into a dimension, a factor to
// SI and an offset.
#include <expected>
#include <string>
#include <string_view>

#include "units/exponent.h"

namespace nuvo {

// A value x in this unit is x * scale + offset in SI. Only the Celsius words
// have an offset (273.15); they stand alone, never in a product or a power.
struct Unit {
  Dimension dims{};
  double scale = 1.0;
  double offset = 0.0;
};

// Reads a unit text: words of the symbol table (optionally after an SI
// prefix), "1", "%", products with "*" or "·", quotients with "/", groups in
// parentheses and powers ("^2", "^-1", "^(1/2)", "^0.5", "**2", "²", "³").
// Fails with one of: "empty or oversized unit", "not a unit: <text>",
// "unbalanced parenthesis", "unknown unit: <word>", "an offset unit cannot be
// combined with another unit", "an offset unit cannot be raised to a power".
std::expected<Unit, std::string> parse_unit_text(std::string_view text);

}  // namespace nuvo
