#pragma once
// Values as a question writes them: the unit after a number, a vector or
// matrix literal, numbers a double cannot carry as typed, and the
// comparisons of values read from questions.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ask/tokens.h"
#include "engine/input_value.h"
#include "json.h"
#include "units/units.h"

namespace nuvo {

// Two numbers are close when both are finite and differ by at most 1e-9 of
// the larger magnitude (1e-300 at least).
bool numbers_close(double a, double b);

struct UnitReading {
  std::string text;   // the unit text as typed, tokens joined
  std::size_t count;  // tokens covered, 1 to 7
  Unit unit;
};

// The unit written after the number token at position p: the longest run of
// up to 7 following tokens that parses as a unit. Only the first unit token
// may follow white space; it must be a word, "%" or "°".
std::optional<UnitReading> read_unit_after(std::span<const QuestionToken> tokens, std::size_t p);

// A list of numbers written as "[1, 2]", "(0.5, 0.3)" or "[[1, 2], [3, 4]]":
// strict JSON first, then a lenient reader of bracketed numbers (".5", "+2",
// a trailing comma). Only arrays of numbers nested at most three levels deep,
// each of at most 2000 entries, are accepted.
std::optional<Json> parse_list_literal(std::string_view text);

// A decimal text past the double range ("1e999", "+.5e400") as the JSON
// number it writes: its digits kept, without a "+" or leading zeros, with
// "0" before a bare point and no point without digits after it. Keeping the
// digits lets the solve's refusal quote what was typed, where a double
// would hold only an infinity and JSON only null.
Json beyond_range_number(std::string_view decimal);

// A number of the question as a list entry: the double it reads as, or, past
// the double range, its typed text as a JSON string (a JSON number there
// would read back as an infinity), which the solve refuses quoting it.
Json number_entry(const QuestionToken& token);

// `value`, read from the number token, as an input value: a float, or, when
// it lies past the double range, the token's typed text, which the solve
// refuses.
InputValue number_input(const QuestionToken& token, double value);

// The value an integer input takes from a typed whole number that a double
// may not hold exactly (from 2^53 on): the integer its digits write, or,
// past the 64-bit integers, the typed text, which the solve refuses quoting
// it ("expected a whole number written exactly"). Nothing when the token's
// double holds the number exactly.
std::optional<InputValue> exact_whole_number(const QuestionToken& token);

// Numbers within the closeness tolerance, arrays element by element; any
// other pair (equal strings included) is not close.
bool json_values_close(const Json& a, const Json& b);

// All eight dimension exponents equal; all of them zero.
bool same_dimension(const Unit& a, const Unit& b);
bool is_dimensionless(const Unit& unit);

}  // namespace nuvo
