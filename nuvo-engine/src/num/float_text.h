#pragma once
// Number texts that must match CPython digit for digit:
// repr() of a float, C's %g with a signed two-digit exponent, and float() of a
// string.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuvo {

// Python's repr() of a float: the shortest digits that read back to the same
// double (the nearest of them when several exist), positional when the decimal
// exponent e is in -4..15, else exponent form ("1e+16", "1.5e-07", "5e-324");
// "nan", "inf", "-inf", "0.0", "-0.0".
std::string float_repr(double x);
// The same text appended to `out`, for writers that build one long text.
void append_float_repr(std::string& out, double x);
// The longest repr ("-1.2345678901234567e-308").
inline constexpr std::size_t kLongestFloatRepr = 24;
// The room one repr takes while it is written: the longest repr and the
// scratch space its layout fills past it.
inline constexpr std::size_t kFloatReprRoom = 64;
// The texts of many doubles written at `out`, the separator between two, for
// writers of long lists: room for kLongestFloatRepr and the separator per
// value and kFloatReprRoom past the last. Gives the end of the text.
char* write_float_reprs(char* out, std::span<const double> values, std::string_view separator);

// The largest count of significant digits format_significant takes; larger
// counts are treated as this one.
inline constexpr int kMaxSignificantDigits = 65536;

// C's %g with precision P = max(digits, 1): correctly rounded to P significant
// digits, exponent form when e < -4 or e >= P (exponent signed, at least two
// digits), trailing zeros removed, "-" when the sign bit is set ("-0" for
// -0.0); "nan", "inf", "-inf".
std::string format_significant(double x, int digits);

// Python's float() of a string, with this system's rules: trimmed of
// Unicode white space, one sign, "inf"/"infinity"/"nan" in any ASCII case
// (NaN always positive), underscores only between two ASCII digits, then only
// ASCII digits, "+", "-", ".", "e", "E", at least one digit, not starting
// with "e", "E", "+" or "-", read as a correctly rounded decimal literal
// (overflow gives infinity and underflow zero, as in CPython). Nothing when
// the text is unreadable.
std::optional<double> parse_float_text(std::string_view text);

// A decimal literal (an optional "-", digits with an optional point and
// fraction, an optional exponent) correctly rounded; beyond the range of
// doubles it reads as an infinity, below it as a zero, keeping the sign, as
// CPython does. Nothing when the text is not such a literal.
std::optional<double> read_decimal_literal(std::string_view text);

}  // namespace nuvo
