/*
 * Turns the tokens and text around a stated number into units, number lists and input values, and
 * compares such values within a tolerance. A list is tried as strict JSON first, then by a
 * recursive reader that walks the characters with one shared position; both results pass the same
 * check of shape and size. Where a number reads as an infinity, list entries and inputs carry its
 * typed digits instead. No state outlives a call.
 */
#include "ask/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/input_value.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr std::size_t kUnitTokenLimit = 7;
constexpr std::size_t kListEntryLimit = 2000;
// The largest `depth` the lenient reader enters, counted from 0, so it can read four levels;
// is_number_tree then refuses the fourth.
constexpr std::size_t kLenientDepthLimit = 3;
// A double holds every whole number below 2^53, and from it on only some:
// 2^53 + 1 reads as 2^53.
constexpr double kExactWholeLimit = 9007199254740992.0;

// The operators and "(" count only after the first unit token, so the minus of "5 - 3" does not
// start a unit. "°" is compared apart because it takes two bytes in UTF-8.
bool is_unit_symbol(std::string_view text, bool first) {
  if (first) return text == "%" || text == "°";
  return text.size() == 1 ? std::string_view("/^*()%-").find(text[0]) != std::string_view::npos
                          : text == "°";
}

// Gives NaN for a number that does not read, which numbers_close then reports as not close to
// anything.
double number_of(const Json& value) {
  const std::optional<double> x = read_decimal(value.number_text());
  return x ? *x : NAN;
}

// Callers pass the entries of the outer list with depth 0, so an array at depth 2 would be the
// fourth level and is refused.
bool is_number_tree(const Json& value, std::size_t depth) {
  if (value.is_number()) return true;
  if (!value.is_array() || depth + 1 > 2 || value.items().size() > kListEntryLimit) return false;
  for (const Json& item : value.items()) {
    if (!is_number_tree(item, depth + 1)) return false;
  }
  return true;
}

bool is_number_char(char32_t c) {
  return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U'.' || c == U'e' || c == U'E';
}

void skip_white_space(const std::vector<char32_t>& chars, std::size_t& pos) {
  while (pos < chars.size() && is_white_space(chars[pos])) ++pos;
}

// Reads "[" numbers and nested lists "]" at pos, advancing pos past it.
std::optional<Json> parse_list_lenient(const std::vector<char32_t>& chars, std::size_t& pos,
                                       std::size_t depth) {
  if (depth > kLenientDepthLimit || pos >= chars.size() || chars[pos] != U'[') return std::nullopt;
  ++pos;
  Json list = Json::array();
  while (true) {
    skip_white_space(chars, pos);
    if (pos >= chars.size()) return std::nullopt;
    if (chars[pos] == U']') {
      ++pos;
      return list;
    }
    if (chars[pos] == U'[') {
      std::optional<Json> inner = parse_list_lenient(chars, pos, depth + 1);
      if (!inner) return std::nullopt;
      list.push_back(std::move(*inner));
    } else {
      // Gathers characters without checking their order; read_decimal decides whether the run is a
      // number.
      std::string run;
      while (pos < chars.size() && is_number_char(chars[pos])) run += static_cast<char>(chars[pos++]);
      const std::optional<double> x = read_decimal(run);
      if (!x) return std::nullopt;
      list.push_back(std::isinf(*x) ? beyond_range_number(run) : Json::real(*x));
    }
    if (list.items().size() > kListEntryLimit) return std::nullopt;
    skip_white_space(chars, pos);
    if (pos >= chars.size()) return std::nullopt;
    // After a comma the loop returns to the test for "]", which is what lets "[1, 2,]" end with
    // two entries.
    if (chars[pos] == U',') {
      ++pos;
    } else if (chars[pos] == U']') {
      ++pos;
      return list;
    } else {
      return std::nullopt;
    }
  }
}

}  // namespace

bool numbers_close(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  // The tolerance scales with the numbers: 2000 and 2000.000001 are close (2e-6 allowed), 0 and
  // 1e-12 are not (1e-21 allowed).
  return std::fabs(a - b) <= 1e-9 * std::fmax(std::fmax(std::fabs(a), std::fabs(b)), 1e-300);
}

// Rewrites only what JSON's number grammar forbids: "+.5e400" becomes "0.5e400", and "-007.e999"
// becomes "-7e999". The exponent is copied unchanged.
Json beyond_range_number(std::string_view decimal) {
  std::string text;
  std::string_view rest = decimal;
  if (rest.starts_with('-')) text += '-';
  if (rest.starts_with('-') || rest.starts_with('+')) rest.remove_prefix(1);
  const std::size_t exponent = std::min(rest.find_first_of("eE"), rest.size());
  const std::string_view mantissa = rest.substr(0, exponent);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::string_view whole = mantissa.substr(0, point);
  const std::size_t first_digit = std::min(whole.find_first_not_of('0'), whole.size());
  text += first_digit == whole.size() ? "0" : whole.substr(first_digit);
  if (point + 1 < mantissa.size()) text += mantissa.substr(point);
  text += rest.substr(exponent);
  return Json::number(text);
}

Json number_entry(const QuestionToken& token) {
  return std::isinf(token.value) ? Json::string(token.text) : Json::real(token.value);
}

InputValue number_input(const QuestionToken& token, double value) {
  if (std::isinf(value)) return InputValue::text(token.text);
  return InputValue::real(value);
}

std::optional<InputValue> exact_whole_number(const QuestionToken& token) {
  // The limit itself goes on to the digits, because a double of 2^53 may stand for a typed 2^53 +
  // 1.
  if (!std::isfinite(token.value) || std::fabs(token.value) < kExactWholeLimit) return std::nullopt;
  std::string_view digits = token.text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::int64_t n = 0;
  // from_chars takes a "-" but no "+", hence the strip above. "9007199254740993" gives that
  // integer; "1e20" stops at the "e" and 2^63 is out of range, so both stay text.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error == std::errc() && end == digits.data() + digits.size()) return InputValue::integer(n);
  return InputValue::text(token.text);
}

std::optional<UnitReading> read_unit_after(std::span<const QuestionToken> tokens, std::size_t p) {
  std::optional<UnitReading> best;
  std::string buffer;
  for (std::size_t i = 1; i <= kUnitTokenLimit; ++i) {
    if (p + i >= tokens.size()) break;
    const QuestionToken& t = tokens[p + i];
    if (i >= 2 && t.space_before) break;
    if (t.kind == TokenKind::Group) break;
    if (t.kind == TokenKind::Symbol && !is_unit_symbol(t.text, i == 1)) break;
    // A number cannot start a unit but may follow inside one, as the exponent in "s^2".
    if (t.kind == TokenKind::Number && i == 1) break;
    buffer += t.text;
    const char last = buffer.back();
    // Text ending in an operator or "(" is incomplete, so it waits for the next token. A failed
    // parse does not end the scan either: a longer run may still parse and replace `best`.
    if (last == '(' || last == '*' || last == '-' || last == '/' || last == '^') continue;
    if (std::expected<Unit, std::string> unit = parse_unit_text(buffer)) best = UnitReading{buffer, i, *unit};
  }
  return best;
}

std::optional<Json> parse_list_literal(std::string_view text) {
  std::string source(trim_white_space(text));
  if (source.size() >= 2 && source.front() == '(' && source.back() == ')') {
    source = "[" + source.substr(1, source.size() - 2) + "]";
  }
  std::optional<Json> list;
  if (std::expected<Json, JsonError> strict = parse_json(source)) {
    list = std::move(*strict);
  } else {
    const std::vector<char32_t> chars = collect_chars(trim_white_space(source));
    std::size_t pos = 0;
    list = parse_list_lenient(chars, pos, 0);
    // Text left after the closing bracket, as in "[1] 2", rejects the whole literal.
    if (pos != chars.size()) list.reset();
  }
  // The outer list's size is checked here since is_number_tree sees only its entries.
  if (!list || !list->is_array() || list->items().size() > kListEntryLimit) return std::nullopt;
  for (const Json& item : list->items()) {
    if (!is_number_tree(item, 0)) return std::nullopt;
  }
  return list;
}

bool json_values_close(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) return numbers_close(number_of(a), number_of(b));
  if (!a.is_array() || !b.is_array() || a.items().size() != b.items().size()) return false;
  for (std::size_t i = 0; i < a.items().size(); ++i) {
    if (!json_values_close(a.items()[i], b.items()[i])) return false;
  }
  return true;
}

bool same_dimension(const Unit& a, const Unit& b) { return a.dims == b.dims; }

bool is_dimensionless(const Unit& unit) { return unit.dims == Dimension{}; }

}  // namespace nuvo
