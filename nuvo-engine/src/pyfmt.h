#pragma once
// Python's format(value, spec): the format mini-language over ints, floats,
// complex numbers and Fractions. Where this runtime differs from CPython it
// does so on purpose: float texts are lower case for every type letter, an
// empty type with a precision is the %g form, a str takes no spec, and a spec
// the integer presentation cannot read goes to the float presentation.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "py/value.h"

namespace nuvo {

// [[fill]align][sign][z][#][0][width][grouping][.precision][type], read over
// code points. `align`, `grouping` and `type` are 0 when absent.
struct FormatSpec {
  char32_t fill = U' ';
  char align = 0;  // '<', '>', '^' or '='
  char sign = '-';  // '+', '-' or ' '
  bool alternate = false;
  bool zero = false;
  std::uint32_t width = 0;
  char grouping = 0;  // ',' or '_'
  std::optional<std::uint32_t> precision;
  char32_t type = 0;
};

inline constexpr std::uint32_t kMaxFormatWidth = 1048576;
// Float precisions above this are not supported: such a spec prints the repr.
inline constexpr std::uint32_t kMaxFormatPrecision = 65535;

// format(v, spec) as a str value. An empty spec gives str(v).
PyResult py_format(const PyValue& v, std::string_view spec);

// The parsed spec, or nothing when it does not follow the grammar.
std::optional<FormatSpec> parse_format_spec(std::string_view spec);

// An integer as its sign and magnitude; `big` (when set) holds the magnitude
// instead of `small`.
struct IntMagnitude {
  std::uint64_t small = 0;
  const BigInteger* big = nullptr;
};

// The text, a failure, or nothing when the format spec is no integer presentation
// (the caller then formats the number as a float).
using IntFormat = std::optional<std::expected<std::string, PyError>>;
IntFormat format_int(bool negative, IntMagnitude magnitude, std::string_view spec);

// A double under a spec; never fails (what it cannot read prints the repr).
std::string format_float(double x, std::string_view spec);

// The exact decimal text of q for a spec ".Nf" (ties to even); nothing for
// any other spec.
std::optional<std::string> format_fraction_fixed(const Rational& q, std::string_view spec);

// x with exactly `precision` decimals, correctly rounded from the double's
// exact value; "nan", "inf", "-inf".
std::string format_fixed(double x, std::uint32_t precision, bool grouping);

// Thousands separators in the leading run of digits (after an optional "-").
std::string insert_commas(std::string_view number);

// sign + prefix + body padded to the format spec's width by its alignment, or by
// `default_align` when it has none.
std::string pad_formatted(std::string_view sign, std::string_view prefix, std::string_view body,
                          const FormatSpec& spec, char default_align);

std::string repeat_char(std::size_t count, char32_t c);

}  // namespace nuvo
