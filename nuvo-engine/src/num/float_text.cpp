#include "num/float_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include <dragonbox/dragonbox.h>

#include "text.h"

namespace nuvo {

namespace {

// A positive finite nonzero number as a digit string d1 d2 ... dn (d1 != 0)
// and the decimal exponent e of d1: d1.d2...dn x 10^e.
struct DecimalDigits {
  const char* digits;
  int count;
  int exponent;
};

// Splits the output of std::to_chars in scientific form ("d[.ddd]e+XX",
// two or three exponent digits), written in [first, last), into digits and
// exponent, reading the exponent from the end. The digits are made
// contiguous in place (the point is squeezed out).
DecimalDigits split_scientific(char* first, char* last) {
  const bool three_digits = last[-4] != 'e';
  const char* e = last - (three_digits ? 5 : 4);
  int exponent = (last[-2] - '0') * 10 + (last[-1] - '0');
  if (three_digits) exponent += (last[-3] - '0') * 100;
  if (e[1] == '-') exponent = -exponent;
  int count = 1;
  if (e - first > 1) {  // "d.ddd": move the fraction digits over the point
    std::memmove(first + 1, first + 2, static_cast<std::size_t>(e - first - 2));
    count = static_cast<int>(e - first - 1);
  }
  return {first, count, exponent};
}

// 10^0 .. 10^19, the powers of ten below 2^64.
constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{1};
  for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10;
  return powers;
}();

// The number of decimal digits of v >= 1.
constexpr int decimal_length(std::uint64_t v) {
  // 1233 / 2^12 is just below log10(2): the guess is the number of digits
  // or one less (checked below for every bit width).
  const int guess = (static_cast<int>(std::bit_width(v)) * 1233) >> 12;
  return guess + (v >= kPowersOfTen[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// decimal_length against counted digits at both ends of every bit width: the
// guess is one per width, so right at both ends it is right in between.
constexpr bool decimal_length_holds() {
  const auto counted = [](std::uint64_t v) {
    int digits = 1;
    for (; v >= 10; v /= 10) ++digits;
    return digits;
  };
  for (int width = 1; width <= 64; ++width) {
    const std::uint64_t least = std::uint64_t{1} << (width - 1);
    const std::uint64_t greatest = least + (least - 1);
    if (decimal_length(least) != counted(least) || decimal_length(greatest) != counted(greatest)) return false;
  }
  return true;
}
static_assert(decimal_length_holds());

// The eight decimal digits of v < 10^8, leading zeros included, as the
// ASCII bytes of a word in memory order. The two halves of four digits, then
// the four pairs, then the eight digits are split at once in lanes of the
// word (32, 16, 8 bits); each division by a constant is a multiplication and
// a shift, exact over the lane's range (checked below).
constexpr std::uint64_t eight_digits(std::uint32_t v) {
  const std::uint64_t halves = (v / 10'000) | (static_cast<std::uint64_t>(v % 10'000) << 32);
  const std::uint64_t hundreds = ((halves * 10'486) >> 20) & 0x0000'007F'0000'007F;
  const std::uint64_t pairs = hundreds | ((halves - 100 * hundreds) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F'000F'000F'000F;
  static_assert(std::endian::native == std::endian::little, "the digits are laid out for a little-endian word");
  return (tens | ((pairs - 10 * tens) << 8)) + 0x3030'3030'3030'3030;
}

// The lane divisions of eight_digits: by 100 below 10^4, by 10 below 100.
constexpr bool divides_exactly(std::uint64_t multiplier, int shift, std::uint64_t divisor, std::uint64_t below) {
  for (std::uint64_t v = 0; v < below; ++v)
    if (((v * multiplier) >> shift) != v / divisor) return false;
  return true;
}
static_assert(divides_exactly(10'486, 20, 100, 10'000));
static_assert(divides_exactly(103, 10, 10, 100));
static_assert(eight_digits(1'234'567) == 0x3736'3534'3332'3130);  // "01234567"

// What a repr shows: at most 17 significant digits (the most that the
// shortest digits of a double need), positional for decimal exponents
// -4 .. 15, else in exponent form with two or three exponent digits.
constexpr int kMaxReprDigits = 17;
constexpr int kLeastPositionalExponent = -4;
constexpr int kGreatestPositionalExponent = 15;
static_assert(kMaxReprDigits == std::numeric_limits<double>::max_digits10);
// The longest repr, "-1.2345678901234567e-308", is in exponent form; the
// positional ones are shorter: "-0.00012345678901234567", "-1234567890123456.7".
static_assert(kLongestFloatRepr == 1 + kMaxReprDigits + 1 + 2 + 3);
static_assert(kLongestFloatRepr > 1 + 2 - kLeastPositionalExponent - 1 + kMaxReprDigits);
static_assert(kLongestFloatRepr > 1 + kMaxReprDigits + 1);

// Room past a text and its digits that the writers below may touch: they
// copy and fill in whole steps of this many characters.
constexpr int kSpill = 16;

// significand * 10^exponent, the significand without trailing zeros.
struct ShortestDecimal {
  std::uint64_t significand;
  int exponent;
};

// The shortest decimal that reads back as a positive finite x, the nearest
// of them, ties to an even last digit.
ShortestDecimal shortest_decimal(double x) {
  // A whole number below 2^53 is its own: its neighbours are at most 1 away,
  // so no other decimal as short rounds to it. Dragonbox takes half as long
  // again to find that.
  if (x < 0x1p53) {
    const auto whole = static_cast<std::uint64_t>(x);
    if (static_cast<double>(whole) == x) {
      ShortestDecimal d{whole, 0};
      for (; d.significand % 10 == 0; d.significand /= 10) ++d.exponent;
      return d;
    }
  }
  // Dragonbox (Jeon, 2020), with the rounding that repr's digits follow.
  const auto d = jkj::dragonbox::to_decimal(x, jkj::dragonbox::policy::sign::ignore,
                                            jkj::dragonbox::policy::trailing_zero::remove,
                                            jkj::dragonbox::policy::decimal_to_binary_rounding::nearest_to_even,
                                            jkj::dragonbox::policy::binary_to_decimal_rounding::to_even);
  return {d.significand, d.exponent};
}

// The shortest round-trip digits of a positive finite number, framed in
// zeros: its 17 places (leading zeros included) after 16 zeros, then zeros.
// A positional layout copies its integer part and its fraction straight out
// of the frame, with no branch on where the point falls; the zeros on either
// side are the ones that layout shows ("0.000" before, "100.0" after).
class FramedDigits {
 public:
  FramedDigits() = default;
  explicit FramedDigits(double x) { assign(x); }

  void assign(double x) {
    const ShortestDecimal d = shortest_decimal(x);
    count_ = decimal_length(d.significand);
    exponent_ = d.exponent + count_ - 1;
    constexpr std::uint64_t kEightPlaces = 100'000'000;
    const std::uint64_t upper = d.significand / kEightPlaces;
    const std::uint64_t upper_eight = eight_digits(static_cast<std::uint32_t>(upper % kEightPlaces));
    const std::uint64_t lower_eight = eight_digits(static_cast<std::uint32_t>(d.significand % kEightPlaces));
    std::memset(frame_, '0', sizeof frame_);
    frame_[kPlacesAt] = static_cast<char>('0' + upper / kEightPlaces);
    std::memcpy(frame_ + kPlacesAt + 1, &upper_eight, sizeof upper_eight);
    std::memcpy(frame_ + kPlacesAt + 9, &lower_eight, sizeof lower_eight);
  }

  int count() const { return count_; }
  // The decimal exponent of the first digit.
  int exponent() const { return exponent_; }
  // The first digit; the frame stays readable kFrameSpill characters past
  // the last.
  const char* digits() const { return frame_ + kPlacesEnd - count_; }

  // Writes the positional layout of a repr (exponent -4 .. 15): the integer
  // part ("0" when the exponent is negative), ".", the fraction ("0" for a
  // whole number). Copies whole blocks: `out` needs kFloatReprRoom
  // characters. Gives the end of the text.
  char* write_positional(char* out) const {
    const int e = exponent_;
    const int integer_places = std::max(e, 0) + 1;
    const int fraction_places = std::max(count_ - 1 - e, 1);
    // The units place stands e places after the first digit.
    const char* units = digits() + e;
    std::memcpy(out, units - integer_places + 1, kIntegerBlock);
    out += integer_places;
    *out++ = '.';
    std::memcpy(out, units + 1, kFractionBlock);
    return out + fraction_places;
  }

 private:
  // The places stand after zeros enough for the 4 leading zeros a
  // positional layout shows ("0.0001"): its integer block starts there.
  static constexpr int kPlacesAt = 16;
  static constexpr int kPlacesEnd = kPlacesAt + kMaxReprDigits;
  static_assert(kPlacesAt + kLeastPositionalExponent >= 0);
  // One leading digit and two words of eight fill the places.
  static_assert(kPlacesAt + 1 + 2 * 8 == kPlacesEnd);
  // The copies of a positional layout: an integer part of 16 places at most,
  // a fraction of 20 (3 zeros and 17 digits).
  static constexpr std::size_t kIntegerBlock = 16;
  static constexpr std::size_t kFractionBlock = 32;
  static_assert(kIntegerBlock >= kGreatestPositionalExponent + 1);
  static_assert(kFractionBlock >= kMaxReprDigits - 1 - kLeastPositionalExponent);
  // A sign, the integer block at most, the point and the fraction block fit
  // the room of one repr.
  static_assert(1 + kGreatestPositionalExponent + 1 + 1 + kFractionBlock <= kFloatReprRoom);
  // What the copies may read past the last digit: a fraction's block from
  // the units place 15 places past it; write_layout's steps read less.
  static constexpr int kFrameSpill = kGreatestPositionalExponent + 1 + static_cast<int>(kFractionBlock);
  static_assert(kFrameSpill >= kSpill);

  char frame_[kPlacesEnd + kFrameSpill];
  int count_;
  int exponent_;
};

int exponent_digits(int e) {
  const int a = e < 0 ? -e : e;
  return a >= 100 ? 3 : 2;
}

// The length of digits (without trailing zeros) and exponent laid out:
// exponent form when `exponent_form`; else positional, where `point_zero`
// adds ".0" to a whole number (repr) and otherwise a whole number has no
// point (%g).
std::size_t layout_length(bool negative, int n, int e, bool exponent_form, bool point_zero) {
  std::size_t len = negative ? 1u : 0u;
  if (exponent_form) {
    len += static_cast<std::size_t>(n) + (n > 1 ? 1u : 0u) + 2u +
           static_cast<std::size_t>(exponent_digits(e));
  } else if (e < 0) {
    len += 2u + static_cast<std::size_t>(-e - 1) + static_cast<std::size_t>(n);
  } else if (n > e + 1) {
    len += static_cast<std::size_t>(n) + 1u;
  } else {
    len += static_cast<std::size_t>(e + 1) + (point_zero ? 2u : 0u);
  }
  return len;
}

void copy_digits(char* to, const char* from, int count) {
  for (int i = 0; i < count; i += kSpill) std::memcpy(to + i, from + i, kSpill);
}

void fill_zeros(char* to, int count) {
  for (int i = 0; i < count; i += kSpill) std::memset(to + i, '0', kSpill);
}

// Writes that layout at p, where layout_length characters of '0' stand, with
// kSpill characters of room past them and kSpill readable ones past the n
// digits at d.
void write_layout(char* p, bool negative, const char* d, int n, int e, bool exponent_form, bool point_zero) {
  if (negative) *p++ = '-';
  if (exponent_form) {
    *p++ = d[0];
    if (n > 1) {
      *p++ = '.';
      copy_digits(p, d + 1, n - 1);
      p += n - 1;
    }
    *p++ = 'e';
    *p++ = e < 0 ? '-' : '+';
    int a = e < 0 ? -e : e;
    if (a >= 100) {
      *p++ = static_cast<char>('0' + a / 100);
      a %= 100;
    }
    *p++ = static_cast<char>('0' + a / 10);
    *p++ = static_cast<char>('0' + a % 10);
  } else if (e < 0) {
    p[1] = '.';
    p += 2 + (-e - 1);  // the zeros are already there
    copy_digits(p, d, n);
  } else if (n > e + 1) {
    copy_digits(p, d, e + 1);
    p += e + 1;
    *p++ = '.';
    copy_digits(p, d + e + 1, n - e - 1);
  } else {
    copy_digits(p, d, n);
    fill_zeros(p + n, e + 1 - n);  // up to the units digit
    p += e + 1;
    if (point_zero) {
      p[0] = '.';
      p[1] = '0';
    }
  }
}

// repr's text of nan, an infinity or a zero written at `out`; null for any
// other double.
char* write_special(char* out, double x) {
  const auto word = [out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  };
  if (std::isnan(x)) return word("nan");
  if (std::isinf(x)) return word(x > 0 ? "inf" : "-inf");
  if (x == 0.0) return word(std::signbit(x) ? "-0.0" : "0.0");
  return nullptr;
}

// repr's text of a finite nonzero double from its framed digits.
char* write_framed(char* out, bool negative, const FramedDigits& digits) {
  const int e = digits.exponent();
  if (e >= kLeastPositionalExponent && e <= kGreatestPositionalExponent) {
    // The sign is written always and kept only when negative.
    *out = '-';
    return digits.write_positional(out + (negative ? 1 : 0));
  }
  // write_layout's zeros and the steps past them.
  static_assert(kLongestFloatRepr + kSpill <= kFloatReprRoom);
  std::memset(out, '0', kFloatReprRoom);
  write_layout(out, negative, digits.digits(), digits.count(), e, true, true);
  return out + layout_length(negative, digits.count(), e, true, true);
}

// repr's text at `out`, which has kFloatReprRoom characters of room.
char* write_float_repr(char* out, double x) {
  if (char* const end = write_special(out, x)) return end;
  return write_framed(out, std::signbit(x), FramedDigits(std::fabs(x)));
}

}  // namespace

char* write_float_reprs(char* out, std::span<const double> values, std::string_view separator) {
  // The digits of a block are framed first and laid out after: by then the
  // frames' stores have landed, where reading a frame the moment it was
  // stored, in pieces, waits for them.
  constexpr std::size_t kBlock = 32;
  FramedDigits frames[kBlock]{};
  for (std::size_t start = 0; start < values.size(); start += kBlock) {
    const std::span<const double> block = values.subspan(start, std::min(kBlock, values.size() - start));
    for (std::size_t i = 0; i < block.size(); ++i)
      if (std::isfinite(block[i]) && block[i] != 0.0) frames[i].assign(std::fabs(block[i]));
    for (std::size_t i = 0; i < block.size(); ++i) {
      if (start + i > 0) {
        std::memcpy(out, separator.data(), separator.size());
        out += separator.size();
      }
      char* const end = write_special(out, block[i]);
      out = end != nullptr ? end : write_framed(out, std::signbit(block[i]), frames[i]);
    }
  }
  return out;
}

void append_float_repr(std::string& out, double x) {
  const std::size_t start = out.size();
  out.resize_and_overwrite(start + kFloatReprRoom, [&](char* text, std::size_t) {
    return static_cast<std::size_t>(write_float_repr(text + start, x) - text);
  });
}

std::string float_repr(double x) {
  std::string out;
  append_float_repr(out, x);
  return out;
}

std::string format_significant(double x, int digits) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  const bool negative = std::signbit(x);
  if (x == 0.0) return negative ? "-0" : "0";
  const int p = std::clamp(digits, 1, kMaxSignificantDigits);
  // The exact decimal value of a double has at most 767 significant digits,
  // so rounding to more than kExact digits only appends zeros, which the
  // layout removes: the digits and the exponent are those of kExact digits.
  constexpr int kExact = 800;
  static_assert(kExact >= 767);
  // The digits' text ("d.ddd...e-308") leaves a step of kSpill in the buffer.
  static_assert(1 + 5 <= kSpill);
  const int q = std::min(p, kExact);
  char buf[kExact + 2 * kSpill];
  const auto r = std::to_chars(buf, buf + kExact + kSpill, std::fabs(x),
                               std::chars_format::scientific, q - 1);
  std::memset(r.ptr, '0', kSpill);  // what the digit copies read past the text
  const DecimalDigits dd = split_scientific(buf, r.ptr);
  int n = dd.count;
  while (n > 1 && dd.digits[n - 1] == '0') --n;
  const bool exponent_form = dd.exponent < -4 || dd.exponent >= p;
  // The layout and its spill on the stack, unless it is long: the result is
  // then the only allocation.
  const std::size_t length = layout_length(negative, n, dd.exponent, exponent_form, false);
  char short_text[64];
  std::string long_text;
  char* text = short_text;
  if (length + kSpill <= sizeof short_text) {
    std::memset(short_text, '0', length);
  } else {
    long_text.assign(length + kSpill, '0');
    text = long_text.data();
  }
  write_layout(text, negative, dd.digits, n, dd.exponent, exponent_form, false);
  return std::string(text, length);
}

namespace {

bool equals_ascii_lower(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// For a literal that std::from_chars found out of range: whether its value is
// large (overflow, read as infinity) rather than tiny (underflow, read as 0).
// The decimal exponent of the first nonzero digit decides.
bool literal_overflows(std::string_view s) {
  std::size_t i = 0;
  bool after_point = false;
  bool found = false;
  std::int64_t zeros_after_point = 0;
  std::int64_t position = 0;  // decimal exponent of the first nonzero digit
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    const char c = s[i];
    if (c == '.') {
      after_point = true;
    } else if (!found) {
      if (c != '0') {
        found = true;
        position = after_point ? -(zeros_after_point + 1) : 0;
      } else if (after_point) {
        ++zeros_after_point;
      }
    } else if (!after_point) {
      ++position;  // one more integer digit after the first nonzero one
    }
  }
  if (!found) return false;
  std::int64_t exponent = 0;
  if (i < s.size()) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    for (; i < s.size(); ++i) {
      exponent = exponent * 10 + (s[i] - '0');
      if (exponent > 1'000'000'000'000) exponent = 1'000'000'000'000;
    }
    if (negative) exponent = -exponent;
  }
  return position + exponent >= 0;
}

}  // namespace

std::optional<double> parse_float_text(std::string_view text) {
  std::string_view t = trim_white_space(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  if (equals_ascii_lower(t, "inf") || equals_ascii_lower(t, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  if (equals_ascii_lower(t, "nan")) return std::numeric_limits<double>::quiet_NaN();

  // One pass checks every character: digits, "+", "-", ".", "e", "E", and
  // "_" only between two digits.
  bool any_digit = false;
  bool has_underscore = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (is_ascii_digit(c)) {
      any_digit = true;
    } else if (c == '_') {
      if (i == 0 || i + 1 == t.size() || !is_ascii_digit(t[i - 1]) || !is_ascii_digit(t[i + 1])) return std::nullopt;
      has_underscore = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      return std::nullopt;
    }
  }
  if (!any_digit) return std::nullopt;
  const char first = t.front();
  if (first == 'e' || first == 'E' || first == '+' || first == '-') return std::nullopt;

  std::string without_underscores;
  if (has_underscore) {
    without_underscores.reserve(t.size());
    for (char c : t)
      if (c != '_') without_underscores.push_back(c);
    t = without_underscores;
  }

  const std::optional<double> value = read_decimal_literal(t);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

std::optional<double> read_decimal_literal(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  double value = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value,
                                 std::chars_format::general);
  if (r.ptr != text.data() + text.size()) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    value = literal_overflows(text) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace nuvo
