#pragma once
// Reading a value given with a unit as a quantity of one of the model's
// kinds, and the small texts the quantity messages share.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine/answer.h"
#include "engine/input_value.h"
#include "pack/model.h"

namespace nuvo {

// A quantity read from an input: the number and unit text as given, and the
// value in the kind's SI unit.
struct QuantityReading {
  double number = 0.0;
  std::string unit;
  double si = 0.0;
};

// Reads `value` as a number and a unit of `kind` (a bare number takes the
// kind's unit) and converts it to SI; a difference kind leaves out the unit's
// offset. The failure is the INVALID_INPUT answer naming `name` as written.
std::expected<QuantityReading, SolveResult> read_quantity(std::string_view name, const InputValue& value,
                                                          const QuantityKind& kind);

// INVALID_INPUT "<name>: 1e999 is too large for double precision." for a
// JSON number beyond the range of doubles; nothing for any other value.
std::optional<SolveResult> refuse_number_beyond_doubles(std::string_view name, const InputValue& value);

// INVALID_INPUT "<name>: '1.8e308' is too large for double precision." for a
// number text whose digits `read` (its number) shows past the range of
// doubles; nothing for a finite reading, a text naming an infinity ("1/inf"
// is read as written) or any other value.
std::optional<SolveResult> refuse_text_beyond_doubles(std::string_view name, const InputValue& value, double read);

// INVALID_INPUT "cannot read <name>=<value>: give a number and a unit of
// <kind> (e.g. '3 <unit>')."
SolveResult cannot_read_answer(std::string_view name, const InputValue& value, const QuantityKind& kind);

// The text with every "_" shown as a blank.
std::string blank_underscores(std::string_view text);

// floor(l) written as an integer, the exponent of "about 1e<exponent>".
std::string decade_text(double l);

}  // namespace nuvo
