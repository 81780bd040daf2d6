#pragma once
// Exact fractional exponents of the eight base dimensions, and the exponent
// texts that kind dimensions and unit powers are written in.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nuvo {

// A reduced fraction with a positive denominator, so equal exponents have
// equal fields. Zero is 0/1.
struct Exponent {
  std::int64_t num = 0;
  std::int64_t den = 1;
  bool operator==(const Exponent&) const = default;
};

// Exponents of mass, length, time, electric current, temperature, amount of
// substance, luminous intensity and angle, in that order.
using Dimension = std::array<Exponent, 8>;

// num/den reduced with the sign on the numerator; nothing when den is 0 or
// the reduced fraction does not fit in 64 bits.
std::optional<Exponent> make_exponent(std::int64_t num, std::int64_t den);

// Exact sums, differences and products of exponents. The arithmetic is
// checked: nothing when an intermediate value leaves the 64-bit range.
std::optional<Exponent> exponent_add(Exponent a, Exponent b);
std::optional<Exponent> exponent_sub(Exponent a, Exponent b);
std::optional<Exponent> exponent_mul(Exponent a, Exponent b);

// An integer ("-2", "+3"), a decimal ("0.5", ".5", "2.") or a fraction
// ("1/2", "2 / -4"), blanks around it allowed; nothing for anything else
// ("1e3", "x", "", "1.5/2", "2/3/4", a zero denominator) and for values out of
// the 64-bit range.
std::optional<Exponent> parse_exponent_text(std::string_view text);

}  // namespace nuvo
