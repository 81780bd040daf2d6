#pragma once
// Values as a question writes them: the unit after a number, a vector or
// matrix literal, and the comparisons of values read from questions.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ask/tokens.h"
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

// Numbers within the closeness tolerance, arrays element by element; any
// other pair (equal strings included) is not close.
bool json_values_close(const Json& a, const Json& b);

// All eight dimension exponents equal; all of them zero.
bool same_dimension(const Unit& a, const Unit& b);
bool is_dimensionless(const Unit& unit);

}  // namespace nuvo
