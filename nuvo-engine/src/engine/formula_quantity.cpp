#include "engine/formula_quantity.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text.h"
#include "units/units.h"

namespace nuvo {

SolveResult cannot_read_answer(std::string_view name, const InputValue& value, const QuantityKind& kind) {
  std::string message = "cannot read ";
  message += name;
  message += '=';
  message += display_for_message(value);
  message += ": give a number and a unit of ";
  message += blank_underscores(kind.name);
  message += " (e.g. '3 ";
  message += kind.unit;
  message += "').";
  return error_answer(kInvalidInput, std::move(message));
}

std::optional<SolveResult> refuse_number_beyond_doubles(std::string_view name, const InputValue& value) {
  if (!value.is_json() || !value.as_json().is_number()) return std::nullopt;
  return error_answer(kInvalidInput, std::string(name) + ": " + beyond_double_range(value.as_json()) + ".");
}

namespace {

SolveResult text_too_large(std::string_view name, const InputValue& value) {
  const std::string quoted = quote_for_message(value.as_text());
  return error_answer(kInvalidInput, std::string(name) + ": " + quoted + " is too large for double precision.");
}

}  // namespace

std::optional<SolveResult> refuse_text_beyond_doubles(std::string_view name, const InputValue& value, double read) {
  if (!value.is_text() || !std::isinf(read)) return std::nullopt;
  // Digits that overflow are a number, only too large; "inf" is no finite number at all.
  if (std::ranges::any_of(value.as_text(), [](char c) { return is_ascii_letter(c) && c != 'e' && c != 'E'; }))
    return std::nullopt;
  return text_too_large(name, value);
}

std::expected<QuantityReading, SolveResult> read_quantity(std::string_view name, const InputValue& value,
                                                          const QuantityKind& kind) {
  if (std::optional<SolveResult> refused = refuse_number_beyond_doubles(name, value))
    return std::unexpected(std::move(*refused));
  const std::optional<NumberWithUnit> split = split_quantity(value, kind.unit);
  if (!split) return std::unexpected(cannot_read_answer(name, value, kind));
  // The number before a unit is read from digits alone: an infinity there
  // is digits past the range, whatever letters the unit has.
  if (value.is_text() && std::isinf(split->number)) return std::unexpected(text_too_large(name, value));
  // The unit parser's own message is not shown: the answer says what to give.
  const auto unit = parse_unit_text(split->unit);
  if (!unit) return std::unexpected(cannot_read_answer(name, value, kind));
  if (unit->dims != kind.dims) {
    std::string message(name);
    message += " is a " + blank_underscores(kind.name) + ": its unit must be like " + kind.unit + ", not '" +
               split->unit + "'.";
    return std::unexpected(error_answer(kInvalidInput, std::move(message)));
  }
  const double offset = kind.difference ? 0.0 : unit->offset;
  return QuantityReading{split->number, split->unit, split->number * unit->scale + offset};
}

std::string blank_underscores(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '_') c = ' ';
  return out;
}

std::string decade_text(double l) {
  // floor(l) is a whole number; fixed notation without decimals writes all its
  // digits, whatever its size.
  char buffer[400];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::floor(l), std::chars_format::fixed, 0);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace nuvo
