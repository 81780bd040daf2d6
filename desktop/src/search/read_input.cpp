#include "search/read_input.h"

#include <algorithm>

#include "text.h"

namespace qorven {
namespace {

using nuvo::is_ascii_digit;
using nuvo::Json;

// The length of the number that starts the text: an optional sign, a run of
// digits and points and, after a non-empty run, an exponent with at least
// one digit. Sets `has_digit` when the run holds a digit.
std::size_t number_prefix(std::string_view text, bool& has_digit) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t run_start = i;
  while (i < text.size() && (is_ascii_digit(text[i]) || text[i] == '.')) {
    has_digit = has_digit || is_ascii_digit(text[i]);
    ++i;
  }
  if (i == run_start || i == text.size() || (text[i] != 'e' && text[i] != 'E')) return i;
  std::size_t exponent = i + 1;
  if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
  if (exponent == text.size() || !is_ascii_digit(text[exponent])) return i;
  while (exponent < text.size() && is_ascii_digit(text[exponent])) ++exponent;
  return exponent;
}

bool is_scalar(const Json& value) { return !value.is_array() && !value.is_object(); }

// A scalar's JSON text, a whole number without the ".0" the reader's double
// carries ("3.0" reads as 3).
std::string scalar_text(const Json& value) {
  std::string text = nuvo::json_text(value);
  if (value.is_number() && text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

std::string joined_scalars(const nuvo::JsonArray& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += items[i].is_string() ? items[i].as_string() : scalar_text(items[i]);
  }
  return text;
}

}  // namespace

TextAndUnit split_number_unit(std::string_view value) {
  const std::string_view whole = nuvo::trim_white_space(value);
  bool has_digit = false;
  const std::size_t end = number_prefix(whole, has_digit);
  if (has_digit && end < whole.size()) {
    std::size_t after = end;
    const bool spaced = nuvo::is_white_space(nuvo::decode_char(whole, after));
    const std::string_view rest = nuvo::trim_white_space(whole.substr(end));
    if (spaced && !rest.empty()) return {std::string(whole.substr(0, end)), std::string(rest)};
  }
  return {std::string(whole), {}};
}

ReadInput read_input(std::string name, const Json& value) {
  switch (value.kind()) {
    case nuvo::JsonKind::Null:
      return {std::move(name), {}, {}};
    case nuvo::JsonKind::String: {
      TextAndUnit split = split_number_unit(value.as_string());
      return {std::move(name), std::move(split.text), std::move(split.unit)};
    }
    case nuvo::JsonKind::Array:
      if (std::ranges::all_of(value.items(), is_scalar)) return {std::move(name), joined_scalars(value.items()), {}};
      break;
    case nuvo::JsonKind::Object:
      break;
    default:
      return {std::move(name), scalar_text(value), {}};
  }
  return {std::move(name), nuvo::json_text(value), {}};
}

}  // namespace qorven
