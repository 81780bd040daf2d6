#pragma once
// The engine's input values: what a request carries for each named input,
// the decimal reader every number reading of the engine shares, the reading
// of a number followed by a unit, the Python-style texts that messages show,
// and the text that identifies a request in the figure cache.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json.h"

namespace nuvo {

enum class InputKind : std::uint8_t { Json, Text, Int, Float };

// A JSON value as the caller sent it, or one of the ready values Text, Int
// and Float that json_to_input makes of strings and numbers at the top level.
class InputValue {
 public:
  InputValue() = default;  // the JSON null
  static InputValue json(Json value) { return InputValue(Value(std::in_place_index<0>, std::move(value))); }
  static InputValue text(std::string text) { return InputValue(Value(std::in_place_index<1>, std::move(text))); }
  static InputValue integer(std::int64_t value) { return InputValue(Value(std::in_place_index<2>, value)); }
  static InputValue real(double value) { return InputValue(Value(std::in_place_index<3>, value)); }

  InputKind kind() const noexcept { return static_cast<InputKind>(value_.index()); }
  bool is_json() const noexcept { return kind() == InputKind::Json; }
  bool is_text() const noexcept { return kind() == InputKind::Text; }
  bool is_int() const noexcept { return kind() == InputKind::Int; }
  bool is_float() const noexcept { return kind() == InputKind::Float; }

  // Accessors; asking a value of another kind panics.
  const Json& as_json() const;
  const std::string& as_text() const;
  std::int64_t as_int() const;
  double as_float() const;

  // Same kind and same payload (a NaN Float equals no Float).
  friend bool operator==(const InputValue&, const InputValue&) = default;

 private:
  using Value = std::variant<Json, std::string, std::int64_t, double>;
  explicit InputValue(Value value) : value_(std::move(value)) {}
  Value value_;
};

// One input of a request, in the caller's order.
struct NamedInput {
  std::string name;
  InputValue value;
};

// The top-level reading of a request's JSON input: a number whose text is a
// signed 64-bit integer becomes Int, any other number Float, a string Text;
// null, booleans, arrays, objects and numbers beyond the range of doubles
// (1e999) stay JSON, copied whole, so that a refusal can quote them.
InputValue json_to_input(Json value);

// The nearest double to a decimal text, correctly rounded: an optional sign,
// digits with an optional point (digits on at least one side), an optional
// exponent; or inf, infinity or nan in any letter case after an optional sign.
// Nothing else reads: no blanks, no underscores. Huge exponents give an
// infinity, tiny ones zero.
std::optional<double> read_decimal(std::string_view text);

// A number followed by an optional unit text.
struct NumberWithUnit {
  double number;
  std::string unit;
  bool operator==(const NumberWithUnit&) const = default;
};

// Reads a value as a number and a unit: Int and Float take the default unit;
// a Text is a leading number (sign, digits, point, exponent) followed by the
// unit text, trimmed, or the default unit when nothing follows. Values of the
// JSON kind and texts that do not start with a number have no reading.
std::optional<NumberWithUnit> split_quantity(const InputValue& value, std::string_view default_unit);

// The value as Python would print it inside a message: Int as digits, Float
// by float repr, Text quoted as a str repr, JSON by display_json.
std::string display_input_value(const InputValue& value);

// A text quoted by repr_str for a message. A text of more than
// kMessageEchoChars characters shows only its first ones, then "…" inside the
// quotes and its length after them: 'aaaa…' (100,000,000 characters).
std::string quote_for_message(std::string_view text);

// display_input_value for a message, shortened the same way: a Text by
// quote_for_message, any other display text cut after kMessageEchoChars
// characters with "…" and its length.
std::string display_for_message(const InputValue& value);

// A text between `quote` marks for a message ("'" for a name), shortened
// like quote_for_message but without Python's escapes.
std::string echo_for_message(std::string_view text, std::string_view quote);

// "1e999 is too large for double precision": the refusal of a JSON number
// whose text is beyond the range of doubles, quoted as the user wrote it.
std::string beyond_double_range(const Json& number);

// How many characters of a long input a message echoes.
inline constexpr std::size_t kMessageEchoChars = 60;

// Python's printing of the value a JSON document stands for: None, True,
// False, ints as digits, other numbers by float repr (nan when they do not
// read as finite doubles), strings quoted, lists and dicts with ", ".
std::string display_json(const Json& value);

// The compact JSON text of [key, inputs, target] of a request object (null for
// a missing member); equal requests give equal texts.
std::string figure_cache_key(const Json& request);

}  // namespace nuvo
