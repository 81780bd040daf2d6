/*
 * Exact arithmetic on fractions held in 64-bit integers, and the reader that turns exponent texts
 * into them. Sum, difference and product work in overflow-checked integers and pass a raw
 * numerator and denominator to make_exponent, which reduces them and moves the sign, so equal
 * results have equal fields. The text reader trims, looks for a slash, then for a point, and
 * otherwise expects a plain integer. Failure travels up as an empty optional, and no state is kept
 * between calls.
 */
#include "units/exponent.h"

#include <charconv>
#include <numeric>

#include "text.h"

namespace nuvo {

namespace {

// Negates in unsigned arithmetic, because -v would overflow for INT64_MIN; here 0 - 2^63 wraps to
// 2^63, the right magnitude.
std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// An optional "+" or "-", then one or more ASCII digits, within range.
std::optional<std::int64_t> read_int64(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // The digit must follow the sign directly. Without this check "+-5" would lose its "+" and be
  // read as -5 below.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  // from_chars takes a "-" but not a "+"; the digits alone were checked above.
  const std::string_view body = text.front() == '+' ? digits : text;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" yields 12 with end before the
  // x; comparing end rejects it. An out-of-range value is reported in ec.
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return value;
}

// slash is the first one in the text, so "2/3/4" leaves "3/4" on the right, which read_int64
// refuses.
std::optional<Exponent> parse_fraction(std::string_view text, std::size_t slash) {
  const auto num = read_int64(trim_white_space(text.substr(0, slash)));
  const auto den = read_int64(trim_white_space(text.substr(slash + 1)));
  if (!num || !den) return std::nullopt;
  return make_exponent(*num, *den);
}

std::optional<Exponent> parse_decimal(std::string_view text, std::size_t dot) {
  std::string_view whole = text.substr(0, dot);
  while (!whole.empty() && (whole.front() == '+' || whole.front() == '-')) whole.remove_prefix(1);
  const std::string_view fraction = text.substr(dot + 1);
  // 10^19 is past the 64-bit range.
  if (fraction.size() >= 19) return std::nullopt;
  // The digits on both sides of the point form one integer over a power of ten: "-0.5" gives "05",
  // so 5, then -5 over 10, reduced to -1/2. "2." gives 2 over 1, and a lone "." leaves nothing to
  // read and fails.
  std::string joined(whole);
  joined += fraction;
  auto value = read_int64(joined);
  if (!value) return std::nullopt;
  std::int64_t num = *value;
  if (text.front() == '-' && __builtin_sub_overflow(std::int64_t{0}, num, &num)) return std::nullopt;
  std::int64_t den = 1;
  // At most 18 digits get here, so den ends at 10^18 or less and cannot overflow.
  for (std::size_t i = 0; i < fraction.size(); ++i) den *= 10;
  return make_exponent(num, den);
}

}  // namespace

std::optional<Exponent> make_exponent(std::int64_t num, std::int64_t den) {
  if (den == 0) return std::nullopt;
  const bool negative = (num < 0) != (den < 0);
  std::uint64_t n = magnitude(num);
  std::uint64_t d = magnitude(den);
  // den is not 0, so g is at least 1. For 2 and -4 it is 2, which gives 1 and 2 with the negative
  // flag set, hence -1/2.
  const std::uint64_t g = std::gcd(n, d);
  n /= g;
  d /= g;
  constexpr auto max = static_cast<std::uint64_t>(INT64_MAX);
  // The range is tested after reducing, so INT64_MIN over 2 is accepted, while 1 over INT64_MIN is
  // not: its positive denominator would be 2^63.
  if (d > max) return std::nullopt;
  if (n > max + (negative ? 1 : 0)) return std::nullopt;
  // n may be 2^63 only for a negative result, whose two's complement is INT64_MIN.
  const auto signed_n = static_cast<std::int64_t>(negative ? std::uint64_t{0} - n : n);
  return Exponent{n == 0 ? 0 : signed_n, n == 0 ? 1 : static_cast<std::int64_t>(d)};
}

std::optional<Exponent> exponent_add(Exponent a, Exponent b) {
  // Cross-multiplies without looking for a common denominator: 1/2 + 1/3 becomes (3 + 2) / 6.
  std::int64_t ad = 0, cb = 0, sum = 0, bd = 0;
  if (__builtin_mul_overflow(a.num, b.den, &ad) || __builtin_mul_overflow(b.num, a.den, &cb) ||
      __builtin_add_overflow(ad, cb, &sum) || __builtin_mul_overflow(a.den, b.den, &bd))
    return std::nullopt;
  return make_exponent(sum, bd);
}

std::optional<Exponent> exponent_sub(Exponent a, Exponent b) {
  std::int64_t ad = 0, cb = 0, diff = 0, bd = 0;
  if (__builtin_mul_overflow(a.num, b.den, &ad) || __builtin_mul_overflow(b.num, a.den, &cb) ||
      __builtin_sub_overflow(ad, cb, &diff) || __builtin_mul_overflow(a.den, b.den, &bd))
    return std::nullopt;
  return make_exponent(diff, bd);
}

std::optional<Exponent> exponent_mul(Exponent a, Exponent b) {
  std::int64_t num = 0, den = 0;
  if (__builtin_mul_overflow(a.num, b.num, &num) || __builtin_mul_overflow(a.den, b.den, &den))
    return std::nullopt;
  return make_exponent(num, den);
}

std::optional<Exponent> parse_exponent_text(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty()) return std::nullopt;
  // The slash is tested before the point, so "1.5/2" goes to parse_fraction, whose integer reader
  // stops at the point and fails.
  if (const auto slash = text.find('/'); slash != std::string_view::npos)
    return parse_fraction(text, slash);
  if (const auto dot = text.find('.'); dot != std::string_view::npos)
    return parse_decimal(text, dot);
  const auto value = read_int64(text);
  if (!value) return std::nullopt;
  return Exponent{*value, 1};
}

}  // namespace nuvo
