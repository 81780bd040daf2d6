#pragma once
// An input value that the question reader read from a question, as the text
// and unit that prefill a form row.
#include <string>
#include <string_view>

#include "json.h"

namespace qorven {

struct ReadInput {
  std::string name;  // the input symbol
  std::string text;
  std::string unit;  // empty when the value states none
};

// The text and unit of a read value: null gives an empty text; true/false
// and numbers their JSON text, a whole number without ".0" (3.0 gives 3); a
// text is split into a leading number and a unit ("12.5 kg"); an array of
// scalars is joined with ", "; other arrays and objects give their compact
// JSON text.
ReadInput read_input(std::string name, const nuvo::Json& value);

struct TextAndUnit {
  std::string text;
  std::string unit;
};

// "12.5 kg" -> 12.5 and kg, "1e-3 m/s" -> 1e-3 and m/s: a number (sign,
// digits and points, optional exponent) followed by white space and a
// non-empty rest. Anything else ("12kg", "2e kg", "-4") is the trimmed text
// with no unit.
TextAndUnit split_number_unit(std::string_view value);

}  // namespace qorven
