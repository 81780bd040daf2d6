/*
 * Turns values into text under Python-style format specs. py_format hands the value to
 * format_text, which chooses a path by kind: integers try format_int first and fall back to the
 * float path when the spec is not an integer one, and fractions try an exact decimal before they
 * become doubles. On the float path, a spec with width, alignment or a space sign is split in two:
 * the number is formatted under a reduced spec, then padded as a whole. Padding for every path
 * ends in pad_formatted, which takes sign, prefix and digits apart so that fill can go between
 * them.
 */
#include "pyfmt.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "num/float_text.h"
#include "py/bigint.h"
#include "py/convert.h"
#include "py/repr.h"
#include "text.h"

namespace nuvo {

namespace {

bool is_align(char32_t c) { return c == U'<' || c == U'>' || c == U'=' || c == U'^'; }

// The code point that starts at `pos` and its length in bytes; a byte that does
// not start a well-formed sequence reads as U+FFFD, as collect_chars does.
std::pair<char32_t, std::size_t> code_point_at(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return {b0, 1};
  // Zero marks a byte that cannot lead a sequence: the continuation bytes, 0xC0 and 0xC1 (which
  // could only start overlong forms), and 0xF5 upwards. Failures below report length 1, so a
  // caller still moves forward.
  const std::size_t len = b0 >= 0xF5 ? 0 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (len == 0 || pos + len > s.size()) return {U'\uFFFD', 1};
  // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
  // 0x07 for four. E2 82 AC thus starts as 0x2, grows to 0x82 and ends as 0x20AC.
  char32_t c = b0 & (0x7Fu >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return {U'\uFFFD', 1};
    c = (c << 6) | (b & 0x3Fu);
  }
  // Two-byte overlong forms need no test here, because the lead byte was already at least 0xC2.
  const bool overlong = (len == 3 && c < 0x800) || (len == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {U'\uFFFD', 1};
  return {c, len};
}

// A run of ASCII digits as a number no larger than `limit`; nothing when the
// text is empty, holds anything else, or is larger.
std::optional<std::uint32_t> read_digits(std::string_view s, std::uint32_t limit) {
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    if (!is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps the value near the 32-bit limit, so a digit run of any length
    // cannot overflow the 64-bit sum.
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The length of the run of ASCII digits at the start of s.
std::size_t digit_run(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && is_ascii_digit(s[n])) ++n;
  return n;
}

void append_number(std::string& out, std::uint32_t n) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

// digits with `sep` between groups of `every` digits counted from the right.
std::string group_digits(std::string_view digits, char sep, std::size_t every) {
  std::string out;
  out.reserve(digits.size() + digits.size() / every);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The number of digits still to come decides: with 1234567 and groups of three, separators go
    // in where six and three digits remain, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % every == 0) out.push_back(sep);
    out.push_back(digits[i]);
  }
  return out;
}

std::string format_scientific(double x, std::uint32_t precision) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // Sixteen extra characters hold the sign, the first digit, the point and an exponent such as
  // e-308.
  std::string out(precision + 16u, '\0');
  const auto r = std::to_chars(out.data(), out.data() + out.size(), x,
                               std::chars_format::scientific, static_cast<int>(precision));
  out.resize(static_cast<std::size_t>(r.ptr - out.data()));
  return out;
}

// A spec read character by character, the way the float presentation reads one
// with no width, no alignment and no space sign: only a leading "+" and ","
// are flags, then a precision part and a type part.
std::string format_float_direct(double x, std::string_view spec) {
  bool plus = false;
  bool grouping = false;
  if (!spec.empty() && spec.front() == '+') {
    plus = true;
    spec.remove_prefix(1);
  }
  if (!spec.empty() && spec.front() == ',') {
    grouping = true;
    spec.remove_prefix(1);
  }
  // Whatever stands before the first letter or percent sign is the precision part, and the rest is
  // the type.
  std::size_t type_at = 0;
  while (type_at < spec.size() && spec[type_at] != '%' && !is_ascii_letter(spec[type_at]))
    ++type_at;
  const std::string_view precision_part = spec.substr(0, type_at);
  const std::string_view type = spec.substr(type_at);

  std::optional<std::uint32_t> precision;
  // A lone "." leaves the precision unset, so the default of the type applies. The size test also
  // makes sure that digits.front() below has a character to read.
  if (precision_part.size() > 1 && precision_part.front() == '.') {
    std::string_view digits = precision_part.substr(1);
    if (digits.front() == '+') digits.remove_prefix(1);
    precision = read_digits(digits, UINT32_MAX);
  }

  std::string out;
  // A type longer than one character becomes '\0', which matches no presentation below and ends in
  // the plain repr.
  const char t = type.size() == 1 ? type.front() : '\0';
  // This test comes first because the precision is later cast to int and added to buffer sizes; a
  // larger one gives the repr instead, whatever the type.
  if (precision && *precision > kMaxFormatPrecision) {
    out = float_repr(x);
  } else if (type.empty()) {
    out = format_significant(x, static_cast<int>(precision.value_or(12)));
    if (grouping) out = insert_commas(out);
  } else if (t == '%') {
    out = format_fixed(100.0 * x, precision.value_or(6), grouping);
    out.push_back('%');
  } else if (t == 'e' || t == 'E') {
    out = format_scientific(x, precision.value_or(6));
  } else if (t == 'f' || t == 'F') {
    out = format_fixed(x, precision.value_or(6), grouping);
  } else if (t == 'g' || t == 'G') {
    out = format_significant(x, static_cast<int>(precision.value_or(6)));
    if (grouping) out = insert_commas(out);
  } else {
    out = float_repr(x);
  }
  // The plus goes on last, after any commas, since insert_commas only skips a leading minus.
  // Infinity gets one too: "+inf".
  if (plus && out.front() != '-') out.insert(out.begin(), '+');
  return out;
}

// True when the direct reader cannot handle the spec alone. A zero flag without an alignment
// counts as well, because parse_format_spec turns it into '=' alignment.
bool is_padded(const FormatSpec& spec) {
  return spec.width > 0 || spec.align != 0 || spec.sign == ' ';
}

// The format spec without fill, alignment, width and the space sign: what a padded
// number is formatted under before it is padded as a whole.
std::string unpadded_spec(const FormatSpec& spec) {
  // The parts are written in the order format_float_direct reads them: plus, grouping, precision,
  // type. An empty result is valid and means the plain repr.
  std::string out;
  if (spec.sign == '+') out.push_back('+');
  if (spec.grouping != 0) out.push_back(spec.grouping);
  if (spec.precision) {
    out.push_back('.');
    append_number(out, *spec.precision);
  }
  if (spec.type != 0) append_utf8(out, spec.type);
  return out;
}

// The sign is cut off the formatted number so that '=' alignment can fill behind it. Under
// "08.2f", -1.5 becomes "-" and "1.50", and three zeros between them give "-0001.50".
std::string format_float_padded(double x, const FormatSpec& spec) {
  const std::string inner = format_float(x, unpadded_spec(spec));
  std::string_view body = inner;
  std::string_view sign;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    sign = body.substr(0, 1);
    body.remove_prefix(1);
  } else if (spec.sign == ' ') {
    sign = " ";
  }
  return pad_formatted(sign, "", body, spec, '>');
}

// The digits of the magnitude in base 2, 8, 10 or 16 (upper case when asked);
// base 10 is held to the 4300-digit limit.
std::expected<std::string, PyError> magnitude_digits(IntMagnitude m, int base, bool upper) {
  if (m.big != nullptr) {
    if (base == 10) return bigint_to_decimal(*m.big);
    // GMP takes a negative base as a request for upper-case digits.
    return m.big->get_str(upper ? -base : base);
  }
  // Base 2 is the longest case: 64 digits for a 64-bit magnitude.
  char buf[72];
  const auto r = std::to_chars(buf, buf + sizeof buf, m.small, base);
  std::string out(buf, r.ptr);
  if (upper)
    for (char& c : out)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Writes the integer as the character with that code point. Negative numbers, big integers,
// surrogates and values above 0x10FFFF give a Value error. The result aligns left by default, as
// text does: 65 under "5c" is "A" and four spaces.
std::expected<std::string, PyError> format_char(bool negative, IntMagnitude m,
                                                const FormatSpec& spec) {
  const bool in_range = !negative && m.big == nullptr && m.small <= 0x10FFFF &&
                        !(m.small >= 0xD800 && m.small <= 0xDFFF);
  if (!in_range) return std::unexpected(value_error("%c arg not in range(0x110000)"));
  std::string body;
  append_utf8(body, static_cast<char32_t>(m.small));
  return pad_formatted("", "", body, spec, '<');
}

std::expected<std::string, PyError> format_small_int(std::int64_t i, std::string_view spec) {
  const bool negative = i < 0;
  // Negating in unsigned arithmetic keeps the smallest int64 well defined: its magnitude is 2^63,
  // which does not fit the signed type.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
  // An engaged result may hold an error, and that is returned too. Only an empty one, from a type
  // such as 'f' or a spec that does not parse, leads on to the float path.
  if (IntFormat text = format_int(negative, {magnitude, nullptr}, spec)) return std::move(*text);
  return format_float(static_cast<double>(i), spec);
}

std::expected<std::string, PyError> format_big_int(const PyValue& v, std::string_view spec) {
  const BigInteger& b = bigint_value(v);
  // Must outlive the format_int call, which gets only a pointer to it.
  const BigInteger magnitude = abs(b);
  if (IntFormat text = format_int(sgn(b) < 0, {0, &magnitude}, spec)) return std::move(*text);
  // The conversion can fail, and its error then becomes the result.
  NUVO_TRY(x, to_float(v));
  return format_float(x, spec);
}

std::string format_complex_parts(PyValue::ComplexParts c, std::string_view spec) {
  std::string out = format_float(c.re, spec);
  const std::string im = format_float(c.im, spec);
  // The imaginary part needs a sign to join the two: under ".1f", parts 1 and 2 give "1.0+2.0j",
  // while a negative part brings its own minus.
  if (im.front() != '-' && im.front() != '+') out.push_back('+');
  out += im;
  out.push_back('j');
  return out;
}

// Each part under the format spec; a width pads the whole number, not each part.
std::string format_complex(PyValue::ComplexParts c, std::string_view spec) {
  const std::optional<FormatSpec> parsed = parse_format_spec(spec);
  if (!parsed || !is_padded(*parsed)) return format_complex_parts(c, spec);
  const std::string text = format_complex_parts(c, unpadded_spec(*parsed));
  // The space stands in for a missing sign on the real part only; the imaginary part already
  // carries one.
  const bool space = parsed->sign == ' ' && text.front() != '-' && text.front() != '+';
  return pad_formatted(space ? " " : "", "", text, *parsed, '>');
}

std::expected<std::string, PyError> format_text(const PyValue& v, std::string_view spec) {
  switch (v.kind()) {
    case Kind::Float:
      return spec.empty() ? float_repr(v.as_float()) : format_float(v.as_float(), spec);
    case Kind::Int: return format_small_int(v.as_int(), spec);
    case Kind::Bool:
      if (spec.empty()) return std::string(v.as_bool() ? "True" : "False");
      // A bool keeps its value in the same inline integer as an int, so True under "d" prints 1.
      return format_small_int(v.as_int(), spec);
    case Kind::BigInt: return format_big_int(v, spec);
    case Kind::Complex:
      if (spec.empty()) return py_str(v);
      return format_complex(v.as_complex(), spec);
    case Kind::Fraction: {
      if (spec.empty()) return py_str(v);
      const Rational& q = fraction_value(v);
      // The exact route takes specs like ".3f" and rounds without passing through a double; other
      // specs use the nearest float path.
      if (auto exact = format_fraction_fixed(q, spec)) return std::move(*exact);
      return format_float(ratio_to_double(q), spec);
    }
    default:
      if (spec.empty()) return py_str(v);
      return std::unexpected(
          unsupported("format spec " + std::string(spec) + " for this value"));
  }
}

}  // namespace

PyResult py_format(const PyValue& v, std::string_view spec) {
  NUVO_TRY(text, format_text(v, spec));
  return make_str(std::move(text));
}

// Reads the parts in fixed order: fill and alignment, sign, 'z', '#', '0', width, grouping,
// precision, type. Nothing is returned when the width exceeds its limit, a '.' has no digits, the
// precision does not fit 32 bits, or text is left after the type.
std::optional<FormatSpec> parse_format_spec(std::string_view s) {
  FormatSpec spec;
  std::size_t pos = 0;
  if (!s.empty()) {
    const auto [first, first_len] = code_point_at(s, 0);
    // The second code point is tested before the first, so an alignment character can itself be
    // the fill: "<>5" fills with '<' and aligns right. The fill may take several bytes, hence
    // first_len.
    if (first_len < s.size() && is_align(code_point_at(s, first_len).first)) {
      spec.fill = first;
      spec.align = s[first_len];
      pos = first_len + 1;
    } else if (is_align(first)) {
      spec.align = s[0];
      pos = 1;
    }
  }
  auto take = [&](char c) {
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  };
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-' || s[pos] == ' ')) spec.sign = s[pos++];
  take('z');  // accepted, no effect
  spec.alternate = take('#');
  // Taken before the width, so "08" sets the zero flag and then width 8.
  spec.zero = take('0');
  if (const std::size_t n = digit_run(s.substr(pos)); n > 0) {
    const auto width = read_digits(s.substr(pos, n), kMaxFormatWidth);
    if (!width) return std::nullopt;
    spec.width = *width;
    pos += n;
  }
  if (pos < s.size() && (s[pos] == ',' || s[pos] == '_')) spec.grouping = s[pos++];
  if (take('.')) {
    const std::size_t n = digit_run(s.substr(pos));
    const auto precision = read_digits(s.substr(pos, n), UINT32_MAX);
    if (!precision) return std::nullopt;
    spec.precision = precision;
    pos += n;
  }
  if (pos < s.size()) {
    const auto [type, len] = code_point_at(s, pos);
    if (pos + len != s.size()) return std::nullopt;
    spec.type = type;
  }
  // An explicit alignment wins over the zero flag. Otherwise zeros go between sign and digits: -42
  // under "08" becomes "-0000042".
  if (spec.zero && spec.align == 0) {
    spec.fill = U'0';
    spec.align = '=';
  }
  return spec;
}

// Has three outcomes: nothing, when the spec is not an integer presentation and the caller should
// try the float path; an error, when it is one but breaks an integer rule; or the finished text.
IntFormat format_int(bool negative, IntMagnitude magnitude, std::string_view spec_text) {
  const std::optional<FormatSpec> spec = parse_format_spec(spec_text);
  if (!spec) return std::nullopt;
  int base = 10;
  switch (spec->type) {
    case 0:
    case U'd':
    case U'n': base = 10; break;
    case U'b': base = 2; break;
    case U'o': base = 8; break;
    case U'x':
    case U'X': base = 16; break;
    case U'c': return format_char(negative, magnitude, *spec);
    default: return std::nullopt;
  }
  using Result = std::expected<std::string, PyError>;
  if (spec->precision)
    return Result(std::unexpect, value_error("Precision not allowed in integer format specifier"));
  // Only zero and ASCII types get past the switch, so the narrowing loses nothing.
  const char type = static_cast<char>(spec->type);
  if (spec->grouping == ',' && base != 10)
    return Result(std::unexpect,
                  value_error(std::string("Cannot specify ',' with '") + type + "'."));
  auto digits = magnitude_digits(magnitude, base, type == 'X');
  if (!digits) return Result(std::unexpect, std::move(digits).error());
  if (spec->grouping != 0) *digits = group_digits(*digits, spec->grouping, base == 10 ? 3 : 4);
  const std::string_view sign = negative           ? "-"
                                : spec->sign == ' ' ? " "
                                : spec->sign == '+' ? "+"
                                                    : "";
  std::string_view prefix;
  if (spec->alternate && base != 10)
    prefix = type == 'b' ? "0b" : type == 'o' ? "0o" : type == 'x' ? "0x" : "0X";
  // The prefix stays apart from the digits so that zeros land behind it: 255 under "#010x" has
  // length 4, takes six zeros and gives "0x000000ff".
  return Result(pad_formatted(sign, prefix, *digits, *spec, '>'));
}

// A '.' followed by an alignment character is a fill, as in ".>8", so that case is parsed in full
// instead of taking the short way. A spec that does not parse is still read directly, not refused.
std::string format_float(double x, std::string_view spec) {
  if (spec.empty()) return float_repr(x);
  // A spec that starts with its precision (".12g") has no width, alignment or
  // sign: no need to parse it as a whole.
  if (spec.front() == '.' && (spec.size() < 2 || !is_align(static_cast<unsigned char>(spec[1]))))
    return format_float_direct(x, spec);
  const std::optional<FormatSpec> parsed = parse_format_spec(spec);
  if (parsed && is_padded(*parsed)) return format_float_padded(x, *parsed);
  return format_float_direct(x, spec);
}

std::optional<std::string> format_fraction_fixed(const Rational& q, std::string_view spec) {
  if (spec.size() < 3 || spec.front() != '.' || spec.back() != 'f') return std::nullopt;
  std::string_view middle = spec.substr(1, spec.size() - 2);
  if (middle.front() == '+') middle.remove_prefix(1);
  const auto precision = read_digits(middle, kMaxFormatPrecision);
  if (!precision) return std::nullopt;

  BigInteger scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, *precision);
  const BigInteger scaled = q.get_num() * scale;
  BigInteger r;
  BigInteger remainder;
  // Floor division leaves a remainder of zero or more even for negative fractions, so rounding to
  // nearest is always "keep r or add one". For -5/2 under ".0f", r is -3 with remainder 1: a tie,
  // and r is odd, so it becomes -2.
  mpz_fdiv_qr(r.get_mpz_t(), remainder.get_mpz_t(), scaled.get_mpz_t(),
              q.get_den().get_mpz_t());
  // Ties to even: remainder/den compared with one half.
  const int half = cmp(BigInteger(remainder * 2), q.get_den());
  if (half > 0 || (half == 0 && mpz_odd_p(r.get_mpz_t()) != 0)) ++r;

  std::string digits = BigInteger(abs(r)).get_str(10);
  // Zeros in front guarantee a digit before the point: 1/20 under ".2f" has r = 5, padded to "005"
  // and printed as "0.05".
  if (digits.size() < *precision + 1u) digits.insert(0, *precision + 1u - digits.size(), '0');
  std::string out;
  // A negative fraction that rounds to zero keeps its minus: -1/1000 under ".2f" gives "-0.00".
  if (sgn(r) < 0 || (sgn(r) == 0 && sgn(q) < 0)) out.push_back('-');
  const std::size_t whole = digits.size() - *precision;
  out.append(digits, 0, whole);
  if (*precision > 0) {
    out.push_back('.');
    out.append(digits, whole);
  }
  return out;
}

std::string format_fixed(double x, std::uint32_t precision, bool grouping) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // The largest double has 309 integer digits.
  std::string out(precision + 320u, '\0');
  const auto r = std::to_chars(out.data(), out.data() + out.size(), x, std::chars_format::fixed,
                               static_cast<int>(precision));
  out.resize(static_cast<std::size_t>(r.ptr - out.data()));
  return grouping ? insert_commas(out) : out;
}

// Groups only the digits before the first other character, so decimals and exponents stay whole
// and "inf" is unchanged: -1234567.25 becomes -1,234,567.25.
std::string insert_commas(std::string_view number) {
  const std::size_t start = !number.empty() && number.front() == '-' ? 1 : 0;
  const std::size_t run = digit_run(number.substr(start));
  std::string out(number.substr(0, start));
  out += group_digits(number.substr(start, run), ',', 3);
  out += number.substr(start + run);
  return out;
}

std::string pad_formatted(std::string_view sign, std::string_view prefix, std::string_view body,
                          const FormatSpec& spec, char default_align) {
  // Width counts code points, not bytes, and a sign counts as one.
  const std::size_t length = count_chars(body) + count_chars(prefix) + (sign.empty() ? 0 : 1);
  std::string out;
  // Text that already fills the width is never cut; leaving here also keeps the subtraction below
  // from wrapping around.
  if (spec.width <= length) {
    out.reserve(sign.size() + prefix.size() + body.size());
    out.append(sign).append(prefix).append(body);
    return out;
  }
  const std::size_t d = spec.width - length;
  const char align = spec.align != 0 ? spec.align : default_align;
  // With '^' an odd remainder goes to the right: five fill characters split into two and three.
  const std::size_t left = align == '>' ? d : align == '^' ? d / 2 : 0;
  const std::size_t middle = align == '=' ? d : 0;
  const std::size_t right = d - left - middle;
  out = repeat_char(left, spec.fill);
  out.append(sign).append(prefix);
  out += repeat_char(middle, spec.fill);
  out.append(body);
  out += repeat_char(right, spec.fill);
  return out;
}

std::string repeat_char(std::size_t count, char32_t c) {
  std::string one;
  append_utf8(one, c);
  std::string out;
  // The fill may take several bytes in UTF-8, so the reserve counts bytes, not characters.
  out.reserve(count * one.size());
  for (std::size_t i = 0; i < count; ++i) out += one;
  return out;
}

}  // namespace nuvo
