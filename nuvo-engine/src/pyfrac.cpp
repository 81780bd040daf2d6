/*
 * Turns a finite double into the exact fraction that its shortest decimal text spells. The text
 * from float_repr is split into sign, digits and exponent; the digits become one big integer,
 * which a power of ten then multiplies or divides. Text that does not parse to its very end gives
 * no result.
 */
#include "pyfrac.h"

#include <charconv>
#include <cmath>
#include <string>

#include "num/float_text.h"
#include "text.h"

namespace nuvo {

namespace {

constexpr long kMaxDecimalExponent = 100000;

}  // namespace

std::optional<Rational> fraction_from_text(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const std::string text = float_repr(x);
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative || (i < text.size() && text[i] == '+')) ++i;
  std::string digits;
  long fraction_digits = 0;
  bool point = false;
  for (; i < text.size() && (is_ascii_digit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      if (point) return std::nullopt;
      point = true;
    } else {
      digits += text[i];
      if (point) ++fraction_digits;
    }
  }
  if (digits.empty()) return std::nullopt;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    // std::from_chars takes a minus sign but no plus, so a plus is skipped by hand.
    if (i < text.size() && text[i] == '+') ++i;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), exponent);
    if (ec != std::errc() || end == text.data() + i) return std::nullopt;
    i = static_cast<std::size_t>(end - text.data());
  }
  if (i != text.size()) return std::nullopt;
  // The text 1.5e-07 leaves digits 15, one fraction digit and exponent -7, so scale is -8 and the
  // value is 15 / 10^8.
  const long scale = exponent - fraction_digits;
  if (scale < -kMaxDecimalExponent || scale > kMaxDecimalExponent) return std::nullopt;
  // The base is given because 0.1 leaves the digits 01, whose leading zero must not select octal.
  BigInteger numerator(digits, 10);
  if (negative) numerator = -numerator;
  BigInteger power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(scale < 0 ? -scale : scale));
  if (scale >= 0) return make_ratio(numerator * power, BigInteger(1));
  return make_ratio(std::move(numerator), std::move(power));
}

}  // namespace nuvo
