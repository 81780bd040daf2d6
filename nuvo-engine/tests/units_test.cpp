/*
 * Checks how unit texts become a dimension, a scale and an offset, and which message a refused
 * text gives. The tests go from the inside out: exponent texts and their checked arithmetic first,
 * then whole units that build on them, then the symbol table. Most are tables of rows run in a
 * loop, where the traced text tells which row failed. Exponents are exact 64-bit fractions, so a
 * result that does not fit must be refused, not rounded or wrapped.
 */
#include "units/units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "units/exponent.h"
#include "units/unit_symbol.h"

namespace nuvo {
namespace {

// The values index a Dimension, so their order must match the one the units code uses. The rpm row
// in the symbol table test shows it: -1 at index 2 for Time and 1 at index 7 for Angle.
enum Base : std::size_t { Mass, Length, Time, Current, Temperature, Amount, Luminous, Angle };

struct Power {
  Base base;
  std::int64_t num, den;
};

// Builds an expected dimension from the bases that matter; the rest keep their default exponent.
// If a base is listed twice, the later entry replaces the earlier one instead of adding to it.
Dimension dims(std::vector<Power> powers) {
  Dimension d{};
  for (const Power& p : powers) d[p.base] = Exponent{p.num, p.den};
  return d;
}

// ------------------------------------------------------------ exponent texts

TEST(ExponentText, ReadsIntegersDecimalsAndFractions) {
  // Results are in lowest terms with the sign on the numerator: " 2 / -4 " gives -1/2. A decimal
  // is read as a fraction over a power of ten, so "-1.25" is -125/100, or -5/4. The row with 18
  // decimals is 123456789012345678 over 10^18, halved on both sides. A decimal point and a slash
  // cannot be mixed.
  const struct {
    std::string_view text;
    // Empty means the text must be refused. That covers values out of range as well as bad syntax:
    // "-9223372036854775808" is read, but dividing it by -1 would need 2^63.
    std::optional<Exponent> expected;
  } cases[] = {
      {"0", Exponent{0, 1}},
      {"-2", Exponent{-2, 1}},
      {"+3", Exponent{3, 1}},
      {"  1 \t", Exponent{1, 1}},
      {"1/2", Exponent{1, 2}},
      {" 2 / -4 ", Exponent{-1, 2}},
      {"-6/-4", Exponent{3, 2}},
      {"0/5", Exponent{0, 1}},
      {"0.5", Exponent{1, 2}},
      {"-1.25", Exponent{-5, 4}},
      {".5", Exponent{1, 2}},
      {"2.", Exponent{2, 1}},
      {"-0.0", Exponent{0, 1}},
      {"0.123456789012345678", Exponent{61728394506172839, 500000000000000000}},
      {"-9223372036854775808", Exponent{INT64_MIN, 1}},
      {"2/-9223372036854775808", Exponent{-1, 4611686018427387904}},
      // Not exponent texts.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"x", std::nullopt},
      {"1e3", std::nullopt},
      {"1.5/2", std::nullopt},
      {"2/3/4", std::nullopt},
      {"1/0", std::nullopt},
      {"1/", std::nullopt},
      {"+", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0.1234567890123456789", std::nullopt},  // 10^19 is out of range
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808/-1", std::nullopt},  // 2^63 does not fit
      {"-9223372036854775808.0", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_exponent_text(c.text), c.expected);
  }
}

TEST(ExponentArithmetic, IsExactAndChecked) {
  EXPECT_EQ(exponent_add({1, 2}, {1, 3}), (Exponent{5, 6}));
  EXPECT_EQ(exponent_sub({1, 2}, {1, 2}), (Exponent{0, 1}));
  // -2/3 times 3/4 is -6/12, which must come back reduced to -1/2.
  EXPECT_EQ(exponent_mul({-2, 3}, {3, 4}), (Exponent{-1, 2}));
  EXPECT_EQ(exponent_add({INT64_MAX, 1}, {1, 1}), std::nullopt);
  EXPECT_EQ(exponent_sub({INT64_MIN, 1}, {1, 1}), std::nullopt);
  EXPECT_EQ(exponent_mul({INT64_MAX, 1}, {2, 1}), std::nullopt);
  // The two denominators are neighbours and so share no factor. The exact sum cannot be reduced,
  // and its denominator, close to 2^126, does not fit.
  EXPECT_EQ(exponent_add({1, INT64_MAX}, {1, INT64_MAX - 1}), std::nullopt);
}

// ------------------------------------------------------------ unit texts

TEST(UnitText, ReadsDimensionScaleAndOffset) {
  constexpr double pi = std::numbers::pi;
  // The scale converts to the base units, with kg as the base for mass: "mg" is 1e-6 and "Mg" is
  // 1000. "km/h" is 1000 / 3600. Whole symbols win over a prefix reading, so "min" is 60 seconds.
  // The micro prefix is accepted as u, U+00B5 and U+03BC.
  const struct {
    std::string_view text;
    Dimension dims;
    double scale;
    // Defaults to zero so that only the Celsius rows need to give it; 273.15 is the step from
    // Celsius to kelvin.
    double offset = 0.0;
  } cases[] = {
      {"m/s^2", dims({{Length, 1, 1}, {Time, -2, 1}}), 1},
      {"m/s\u00B2", dims({{Length, 1, 1}, {Time, -2, 1}}), 1},
      {"km/h", dims({{Length, 1, 1}, {Time, -1, 1}}), 1000.0 / 3600.0},
      {"N\u00B7m", dims({{Mass, 1, 1}, {Length, 2, 1}, {Time, -2, 1}}), 1},
      {"N\u22C5m", dims({{Mass, 1, 1}, {Length, 2, 1}, {Time, -2, 1}}), 1},
      {"N*m", dims({{Mass, 1, 1}, {Length, 2, 1}, {Time, -2, 1}}), 1},
      {"m**2", dims({{Length, 2, 1}}), 1},
      {"m\u00B3", dims({{Length, 3, 1}}), 1},
      {"s^-1", dims({{Time, -1, 1}}), 1},
      {"s^(-1)", dims({{Time, -1, 1}}), 1},
      {"s^\u22121", dims({{Time, -1, 1}}), 1},
      {"m^(1/2)", dims({{Length, 1, 2}}), 1},
      {"m^0.5", dims({{Length, 1, 2}}), 1},
      {"m^( 1 / 2 )", dims({{Length, 1, 2}}), 1},
      {"m^1.5", dims({{Length, 3, 2}}), 1},
      {"(m/s)^2", dims({{Length, 2, 1}, {Time, -2, 1}}), 1},
      {"m/s/s", dims({{Length, 1, 1}, {Time, -2, 1}}), 1},
      {"((m))", dims({{Length, 1, 1}}), 1},
      {"  m  ", dims({{Length, 1, 1}}), 1},
      {"\u00B0C", dims({{Temperature, 1, 1}}), 1, 273.15},
      {"degC", dims({{Temperature, 1, 1}}), 1, 273.15},
      {"K", dims({{Temperature, 1, 1}}), 1},
      {"\u00B0", dims({{Angle, 1, 1}}), pi / 180},
      {"deg", dims({{Angle, 1, 1}}), pi / 180},
      {"rev", dims({{Angle, 1, 1}}), 2 * pi},
      {"1/s", dims({{Time, -1, 1}}), 1},
      {"1", dims({}), 1},
      {"1^2", dims({}), 1},
      {"%", dims({}), 0.01},
      {"mg", dims({{Mass, 1, 1}}), 1e-6},
      {"Mg", dims({{Mass, 1, 1}}), 1000},
      {"us", dims({{Time, 1, 1}}), 1e-6},
      {"\u00B5s", dims({{Time, 1, 1}}), 1e-6},
      {"\u03BCs", dims({{Time, 1, 1}}), 1e-6},
      {"k\u03A9", dims({{Mass, 1, 1}, {Length, 2, 1}, {Time, -3, 1}, {Current, -2, 1}}), 1000},
      {"ms", dims({{Time, 1, 1}}), 1e-3},
      {"mm", dims({{Length, 1, 1}}), 1e-3},
      {"min", dims({{Time, 1, 1}}), 60},
      {"mol", dims({{Amount, 1, 1}}), 1},
      {"cd", dims({{Luminous, 1, 1}}), 1},
      {"Pa", dims({{Mass, 1, 1}, {Length, -1, 1}, {Time, -2, 1}}), 1},
      {"kPa", dims({{Mass, 1, 1}, {Length, -1, 1}, {Time, -2, 1}}), 1000},
      {"GHz", dims({{Time, -1, 1}}), 1e9},
      // 60 characters after trimming.
      {"m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*mm", dims({{Length, 30, 1}}), 1e-3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto unit = parse_unit_text(c.text);
    // An assertion ends the whole test, so the rows after a failed one are not run. It must come
    // before the members of the unit are read.
    ASSERT_TRUE(unit.has_value()) << unit.error();
    EXPECT_EQ(unit->dims, c.dims);
    // Compares doubles exactly, so a change in the order of multiplications or divisions in the
    // parser can fail a row by the last bit.
    EXPECT_EQ(unit->scale, c.scale);
    EXPECT_EQ(unit->offset, c.offset);
  }
}

TEST(UnitText, RefusesWithItsMessage) {
  // One character more than the longest text the previous test accepts.
  const std::string sixty_one(61, 'm');
  // Exponents in parentheses follow stricter rules than bare ones: "m^(1.5)" is refused although
  // "m^1.5" is read. The last rows have valid syntax, but combining their exponents overflows:
  // s^-9223372036854775808 divided by s would need one less than the smallest 64-bit value.
  const struct {
    std::string text;
    // Syntax errors quote the whole text, while an unknown unit quotes just the symbol, as "foo"
    // in "m/foo". A missing operator gives "unbalanced parenthesis" inside parentheses, as in "(m
    // s)", but "not a unit" outside them. Offset units are refused even where the combination
    // would change nothing, as in "degC*1" or "(degC)^1".
    std::string message;
  } cases[] = {
      {"", "empty or oversized unit"},
      {"  \t ", "empty or oversized unit"},
      {sixty_one, "empty or oversized unit"},
      {"m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m*m", "empty or oversized unit"},
      {"N m", "not a unit: N m"},
      {"kg m", "not a unit: kg m"},
      {"m^(1.5)", "not a unit: m^(1.5)"},
      {"m^(+1)", "not a unit: m^(+1)"},
      {"m^(- 1)", "not a unit: m^(- 1)"},
      {"m^", "not a unit: m^"},
      {"m^x", "not a unit: m^x"},
      {"m)", "not a unit: m)"},
      {"m/", "not a unit: m/"},
      {"m*", "not a unit: m*"},
      {"(", "not a unit: ("},
      {"*m", "not a unit: *m"},
      {"10", "not a unit: 10"},
      {"2 m", "not a unit: 2 m"},
      {"1.5", "not a unit: 1.5"},
      {"1m", "not a unit: 1m"},
      {"1_", "not a unit: 1_"},
      {"1\u00B5s", "not a unit: 1\u00B5s"},
      {"(1\u00B5s)", "not a unit: (1\u00B5s)"},  // the tokenizer refuses it before any parenthesis check
      {"m-1", "not a unit: m-1"},
      {"m\u2126", "not a unit: m\u2126"},  // the ohm sign is not the Greek omega
      {"(m", "unbalanced parenthesis"},
      {"((m)", "unbalanced parenthesis"},
      {"(m s)", "unbalanced parenthesis"},
      {"kkg", "unknown unit: kkg"},
      {"mmin", "unknown unit: mmin"},
      {"u", "unknown unit: u"},
      {"hPa", "unknown unit: hPa"},
      {"THz", "unknown unit: THz"},
      {"m/foo", "unknown unit: foo"},
      {"\u00B0C/s", "an offset unit cannot be combined with another unit"},
      {"m*\u00B0C", "an offset unit cannot be combined with another unit"},
      {"degC*1", "an offset unit cannot be combined with another unit"},
      {"\u00B0C^2", "an offset unit cannot be raised to a power"},
      {"(degC)^1", "an offset unit cannot be raised to a power"},
      // Exponent arithmetic that leaves the 64-bit range.
      {"m^9223372036854775808", "not a unit: m^9223372036854775808"},
      {"m^9223372036854775807*m", "not a unit: m^9223372036854775807*m"},
      {"s^-9223372036854775808/s", "not a unit: s^-9223372036854775808/s"},
      {"(s^-9223372036854775808)^-1", "not a unit: (s^-9223372036854775808)^-1"},
      {"m^(1/9223372036854775807)/m^(1/9223372036854775806)",
       "not a unit: m^(1/9223372036854775807)/m^(1/9223372036854775806)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto unit = parse_unit_text(c.text);
    ASSERT_FALSE(unit.has_value());
    EXPECT_EQ(unit.error(), c.message);
  }
}

// ------------------------------------------------------------ symbol table

TEST(UnitSymbolTable, MatchesWholeWordsByteForByte) {
  EXPECT_EQ(unit_symbol("cal")->scale, 4.184);
  EXPECT_TRUE(unit_symbol("cal")->prefixable);
  EXPECT_EQ(unit_symbol("Cal")->scale, 4184);
  EXPECT_FALSE(unit_symbol("Cal")->prefixable);
  EXPECT_EQ(unit_symbol("rpm")->scale, 2 * std::numbers::pi / 60);
  // One revolution per minute is an angle per time, with 2 pi / 60 as its scale above.
  EXPECT_EQ(unit_symbol("rpm")->exponents, (std::array<std::int8_t, 8>{0, 0, -1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(unit_symbol("mmHg")->scale, 133.322387415);
  EXPECT_TRUE(unit_symbol("\u03A9")->prefixable);
  // Since kg takes no prefix, "kkg" is an unknown unit; a prefixed mass such as "mg" goes through
  // g.
  EXPECT_FALSE(unit_symbol("kg")->prefixable);
  EXPECT_TRUE(unit_symbol("g")->prefixable);
  EXPECT_FALSE(unit_symbol("h")->prefixable);
  EXPECT_FALSE(unit_symbol("hr")->prefixable);
  EXPECT_EQ(unit_symbol("h")->scale, unit_symbol("hr")->scale);
  EXPECT_EQ(unit_symbol("min")->scale, 60);
  for (std::string_view word : {"", "\u2126", "CAL", "KG", "mmHgx", "ohms", "kPa", "deg", "\u00B0C", "rev"}) {
    SCOPED_TRACE(word);
    EXPECT_FALSE(unit_symbol(word).has_value());
  }
}

}  // namespace
}  // namespace nuvo
