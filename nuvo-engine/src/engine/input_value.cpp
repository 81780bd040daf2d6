/*
 * Carries input values between their forms: JSON into an integer, a float or a text where one
 * fits, a text into a number and its unit, and a value back into the words a message shows.
 * Numbers in text go through read_decimal, whether they come from JSON or stand before a unit. The
 * message functions build on the display ones and cut long texts at kMessageEchoChars. A separate
 * function derives a cache key from a request.
 */
#include "engine/input_value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "num/float_text.h"
#include "panic.h"
#include "text.h"

namespace nuvo {

namespace {

std::size_t skip_digits(std::string_view t, std::size_t i) {
  while (i < t.size() && is_ascii_digit(t[i])) ++i;
  return i;
}

bool is_number_word(std::string_view t) {
  // The accepted words have 3 or 8 letters, so other lengths are turned away before the text is
  // copied.
  if (t.size() != 3 && t.size() != 8) return false;
  std::string lower(t);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower == "inf" || lower == "infinity" || lower == "nan";
}

// Digits with an optional point (digits on at least one side) and an
// optional exponent, and nothing else.
bool is_decimal_literal(std::string_view t) {
  std::size_t i = skip_digits(t, 0);
  std::size_t digits = i;
  if (i < t.size() && t[i] == '.') {
    const std::size_t after = skip_digits(t, i + 1);
    // The 1 taken off is the point itself: in "3.25" i is 1 and after is 4, which adds two digits
    // to the one before it. A lone "." counts none and is refused below.
    digits += after - i - 1;
    i = after;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t after = skip_digits(t, i);
    // An exponent mark needs digits after it, so "1e" and "1e+" are no literals.
    if (after == i) return false;
    i = after;
  }
  return i == t.size();
}

// A JSON number that is no 64-bit integer, as a double; NaN when it does not
// read as a finite one.
double json_number_double(const Json& number) {
  const std::optional<double> x = read_decimal(number.number_text());
  return x && std::isfinite(*x) ? *x : std::numeric_limits<double>::quiet_NaN();
}

std::string int_text(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion fits and its
  // error code needs no test.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

}  // namespace

// The number given to std::get is the position in value_: JSON, text, integer, float. Reordering
// those alternatives means changing all four accessors.
const Json& InputValue::as_json() const {
  if (!is_json()) panic("InputValue::as_json on a ready value");
  return std::get<0>(value_);
}

const std::string& InputValue::as_text() const {
  if (!is_text()) panic("InputValue::as_text on another kind");
  return std::get<1>(value_);
}

std::int64_t InputValue::as_int() const {
  if (!is_int()) panic("InputValue::as_int on another kind");
  return std::get<2>(value_);
}

double InputValue::as_float() const {
  if (!is_float()) panic("InputValue::as_float on another kind");
  return std::get<3>(value_);
}

InputValue json_to_input(Json value) {
  switch (value.kind()) {
    case JsonKind::Number:
      // Integers are tried first because a double would round the large ones: 9007199254740993
      // would turn into 9007199254740992.
      if (const auto n = value.number_as_int64()) return InputValue::integer(*n);
      // A number beyond the double range keeps its text for the refusal.
      if (const double x = json_number_double(value); std::isfinite(x)) return InputValue::real(x);
      break;
    case JsonKind::String:
      return InputValue::text(std::move(value.as_string()));
    case JsonKind::Null:
    case JsonKind::Bool:
    case JsonKind::Array:
    case JsonKind::Object:
      break;
  }
  // Null, booleans, arrays, objects and numbers without a finite double stay JSON, so callers have
  // to expect that kind as well.
  return InputValue::json(std::move(value));
}

// The sign is dropped only for the grammar check; the reader gets the whole text, so "-2.5" stays
// negative. Blanks and underscores are refused, but "inf" and "nan" pass, so a caller that needs a
// finite number must test for it, as json_number_double does.
std::optional<double> read_decimal(std::string_view text) {
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  // The grammar here is a strict subset of parse_float_text's (which adds
  // blanks and underscores), so once it holds that reader gives the value.
  if (!is_number_word(rest) && !is_decimal_literal(rest)) return std::nullopt;
  return parse_float_text(text);
}

std::optional<NumberWithUnit> split_quantity(const InputValue& value, std::string_view default_unit) {
  switch (value.kind()) {
    case InputKind::Int:
      return NumberWithUnit{static_cast<double>(value.as_int()), std::string(default_unit)};
    case InputKind::Float:
      return NumberWithUnit{value.as_float(), std::string(default_unit)};
    case InputKind::Json:
      return std::nullopt;
    case InputKind::Text:
      break;
  }
  // Trimming both ends first changes nothing: the unit text is trimmed anyway.
  const std::string_view t = trim_white_space(value.as_text());
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::size_t int_start = i;
  i = skip_digits(t, i);
  const bool int_digits = i > int_start;
  if (i < t.size() && t[i] == '.') {
    // A point with no digit before it needs one right after it: ".5 m" goes on, ". m" is refused.
    // "5. m" is accepted, since its digit stands in front.
    if (!int_digits && !(i + 1 < t.size() && is_ascii_digit(t[i + 1]))) return std::nullopt;
    i = skip_digits(t, i + 1);
  } else if (!int_digits) {
    return std::nullopt;
  }
  // "e" belongs to the number only when an exponent follows; else it starts
  // the unit ("2 em", "3eV").
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    // The scan runs ahead in j, and i moves only once exponent digits are found: "2e-3 m" takes i
    // from 1 to 4, while "2e- m" leaves it at 1 and "e- m" becomes the unit.
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const std::size_t end = skip_digits(t, j);
    if (end > j) i = end;
  }
  const std::optional<double> number = read_decimal(t.substr(0, i));
  if (!number) return std::nullopt;
  // A number alone leaves an empty unit, so "3" takes the default unit just as an integer input
  // does.
  const std::string_view unit = trim_white_space(t.substr(i));
  return NumberWithUnit{*number, std::string(unit.empty() ? default_unit : unit)};
}

std::string display_input_value(const InputValue& value) {
  switch (value.kind()) {
    case InputKind::Int: return int_text(value.as_int());
    case InputKind::Float: return float_repr(value.as_float());
    case InputKind::Text: return repr_str(value.as_text());
    case InputKind::Json: break;
  }
  return display_json(value.as_json());
}

namespace {

// The first `count` characters of a text, or the whole text when it has no
// more; the text is walked only as far as the cut.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  // decode_char moves `at` past one whole character, so the cut cannot fall inside a UTF-8
  // sequence. The result is a view into `text` and must not outlive it.
  for (std::size_t seen = 0; seen < count && at < text.size(); ++seen) decode_char(text, at);
  return text.substr(0, at);
}

std::string length_note(std::string_view text) { return " (" + grouped_count(count_chars(text)) + " characters)"; }

}  // namespace

std::string quote_for_message(std::string_view text) {
  const std::string_view head = first_chars(text, kMessageEchoChars);
  // Equal sizes mean nothing was cut. Otherwise the ellipsis goes inside the quotes and the full
  // length follows them. The limit applies before quoting, so characters that repr_str adds do not
  // count towards it.
  if (head.size() == text.size()) return repr_str(text);
  return repr_str(std::string(head) + "\u2026") + length_note(text);
}

// Puts `quote` on both sides without escaping the text, unlike quote_for_message; an empty `quote`
// gives the bare text.
std::string echo_for_message(std::string_view text, std::string_view quote) {
  const std::string_view head = first_chars(text, kMessageEchoChars);
  std::string out(quote);
  out += head;
  if (head.size() == text.size()) return out += quote;
  out += "\u2026";
  out += quote;
  return out += length_note(text);
}

std::string beyond_double_range(const Json& number) {
  return echo_for_message(number.number_text(), "") + " is too large for double precision";
}

std::string display_for_message(const InputValue& value) {
  if (value.is_text()) return quote_for_message(value.as_text());
  return echo_for_message(display_input_value(value), "");
}

namespace {

// Writes Python-style text by calling itself for nested values, so [1, true, null] becomes [1,
// True, None]. The separator starts empty and is set after the first entry, which keeps a comma
// from leading.
void append_display(std::string& out, const Json& value) {
  switch (value.kind()) {
    case JsonKind::Null: out += "None"; return;
    case JsonKind::Bool: out += value.as_bool() ? "True" : "False"; return;
    case JsonKind::Number:
      if (const auto n = value.number_as_int64()) {
        out += int_text(*n);
      } else {
        out += float_repr(json_number_double(value));
      }
      return;
    case JsonKind::String: out += repr_str(value.as_string()); return;
    case JsonKind::Array: {
      out += '[';
      const char* sep = "";
      for (const Json& item : value.items()) {
        out += sep;
        append_display(out, item);
        sep = ", ";
      }
      out += ']';
      return;
    }
    case JsonKind::Object: {
      out += '{';
      const char* sep = "";
      for (const JsonMember& m : value.members()) {
        out += sep;
        out += repr_str(m.key);
        out += ": ";
        append_display(out, m.value);
        sep = ", ";
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

std::string display_json(const Json& value) {
  std::string out;
  append_display(out, value);
  return out;
}

// The three members go into an array in fixed order, with a default Json in the place of an absent
// one, so each keeps its position. Other members of the request do not change the key: two
// requests that differ only there share it.
std::string figure_cache_key(const Json& request) {
  auto member = [&](std::string_view key) {
    const Json* m = request.find(key);
    return m != nullptr ? *m : Json();
  };
  return json_text(Json::array({member("key"), member("inputs"), member("target")}));
}

}  // namespace nuvo
