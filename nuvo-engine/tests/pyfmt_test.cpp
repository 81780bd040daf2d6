// py_format: worked examples and failures, the format spec grammar, golden sweeps made
// by CPython (tools/golden_format.py), and the allocations of the ".12g" path.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "json.h"
#include "num/float_text.h"
#include "py/repr.h"
#include "py_test_support.h"
#include "pyfmt.h"
#include "golden.h"
#include "heap_budget.h"

namespace {

using namespace nuvo;
using namespace nuvo::testing;

// The names must match the status strings of the golden rows, which are compared as "<Kind:
// message>". Leaving out a default case lets the compiler's switch warning point at a kind added
// later.
std::string kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Value: return "Value";
    case ErrorKind::ZeroDivision: return "ZeroDivision";
    case ErrorKind::Overflow: return "Overflow";
    case ErrorKind::Type: return "Type";
    case ErrorKind::Key: return "Key";
    case ErrorKind::Index: return "Index";
    case ErrorKind::Unsupported: return "Unsupported";
    case ErrorKind::Other: return "Other";
  }
  return "?";
}

// The text, or "<Kind: message>" for a failure, so that a mismatch shows both.
std::string formatted(const PyValue& v, std::string_view spec) {
  const PyResult r = py_format(v, spec);
  if (!r) return "<" + kind_name(r.error().kind) + ": " + r.error().message + ">";
  // A successful format must yield a str value; this is checked before its text is read.
  EXPECT_TRUE(r->is(Kind::Str));
  return str_text(*r);
}

// 10^e has e + 1 decimal digits, which the digit limit cases rely on.
PyValue pow10(unsigned long e) {
  BigInteger b;
  mpz_ui_pow_ui(b.get_mpz_t(), 10, e);
  return normalize_int(b);
}

struct TextCase {
  PyValue value;
  std::string spec;
  std::string text;
};

TEST(PyFormat, WorkedExamples) {
  // Some rows turn on exact values. 0.125 is a true tie and goes to the even 0.12, while the
  // double written 2.675 lies just below the tie and gives 2.67. Fractions also round ties to
  // even: 5/2 gives 2 and 7/2 gives 4. In "#010x" the width counts the 0x prefix, so 42 gets eight
  // digits after it. "_" groups hex digits by four, so 65536 becomes 1_0000.
  const TextCase cases[] = {
      {make_bool(true), "", "True"},
      {make_bool(true), "d", "1"},
      {i(5), "", "5"},
      {i(-42), "08", "-0000042"},
      {i(42), "#010x", "0x0000002a"},
      {i(255), "#X", "0XFF"},
      {i(-255), "#x", "-0xff"},
      {i(1234567), ",", "1,234,567"},
      {i(1234567), "_", "1_234_567"},
      {i(65535), "_x", "ffff"},
      {i(65536), "_x", "1_0000"},
      {i(65), "c", "A"},
      {i(65), ">3c", "  A"},
      {i(5), ".2f", "5.00"},
      {i(5), "abc", "5.0"},
      {i(42), "<08", "42      "},
      {i(42), "*^7", "**42***"},
      {f(3.14159), ".2f", "3.14"},
      {f(0.125), ".2f", "0.12"},
      {f(2.675), ".2f", "2.67"},
      {f(-0.0), ".1f", "-0.0"},
      {f(1234567.891), ",.2f", "1,234,567.89"},
      {f(0.25), "%", "25.000000%"},
      {f(0.25), ".1%", "25.0%"},
      {f(1.5), "-.2f", "1.500000"},
      {f(1.5), "#.2f", "1.500000"},
      {f(1.5), "z.2f", "1.5"},
      {f(123456.0), "e", "1.234560e+05"},
      {f(123456.0), "E", "1.234560e+05"},
      {f(kInf), "F", "inf"},
      {f(1.0 / 3.0), "", "0.3333333333333333"},
      {f(1.0 / 3.0), "+", "+0.333333333333"},
      {f(1.0), ".3", "1"},
      {f(1.5), "10", "       1.5"},
      {f(1.5), "+10.2f", "     +1.50"},
      {f(1.5), " ", " 1.5"},
      {f(-1.5), "=+8.2f", "-   1.50"},
      {make_complex(1, 2), ".1f", "1.0+2.0j"},
      {make_complex(1, -2), "", "(1-2j)"},
      {frac(1, 3), ".5f", "0.33333"},
      {frac(5, 2), ".0f", "2"},
      {frac(7, 2), ".0f", "4"},
      {frac(-1, 1000), ".2f", "-0.00"},
      {frac(1, 3), "e", "3.333333e-01"},
      {make_none(), "", "None"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(formatted(c.value, c.spec), c.text) << py_repr(c.value) << " under '" << c.spec << "'";
}

TEST(PyFormat, MoreTexts) {
  // 0.1 + 0.2 is 0.30000000000000004, and twelve digits hide the tail. 3/8 is a tie at two digits
  // and goes to the even 0.38. The width in "^5c" counts the emoji as one character, which leaves
  // two spaces on either side.
  const TextCase cases[] = {
      // the hot path and its neighbours
      {f(2.0 / 3.0), ".12g", "0.666666666667"},
      {f(0.1 + 0.2), ".12g", "0.3"},
      {f(-0.0), ".12g", "-0"},
      {f(kNaN), ".12g", "nan"},
      {i(3), ".12g", "3"},
      {frac(2, 3), ".12g", "0.666666666667"},
      {f(kNaN), "+", "+nan"},
      {f(-kInf), "%", "-inf%"},
      {f(1234567.0), ",", "1,234,567"},
      {f(1.5), ".+2f", "1.50"},
      // the limits of the 64-bit int and beyond
      {i(INT64_MIN), "", "-9223372036854775808"},
      {i(INT64_MIN), "x", "-8000000000000000"},
      {pow2(64), "#X", "0X10000000000000000"},
      {pow2(64), ",", "18,446,744,073,709,551,616"},
      {pow2(64, -1), "_b", "1111_1111_1111_1111_1111_1111_1111_1111_1111_1111_1111_1111_1111_1111_1111_1111"},
      {pow2(64), ".3e", "1.845e+19"},
      // fill characters and 'c' count code points
      {i(7), "\u00e9^5", "\u00e9\u00e97\u00e9\u00e9"},
      {i(0x1F600), "^5c", "  \U0001F600  "},
      {f(-1.5), "\u2192>7", "\u2192\u2192\u2192-1.5"},
      {i(7), "\xff^3", "\uFFFD7\uFFFD"},  // a byte that is no UTF-8 fills as U+FFFD
      // a complex number: one sign between the parts, a width pads the whole
      {make_complex(1, 2), "+.2f", "+1.00+2.00j"},
      {make_complex(1, -2), "10.1f", "  1.0-2.0j"},
      {make_complex(1, 2), " .1f", " 1.0+2.0j"},
      // Fractions: exact beyond two digits, the float presentation otherwise
      {frac(1, 7), ".20f", "0.14285714285714285714"},
      {frac(-5, 2), ".0f", "-2"},
      {frac(3, 8), ".+2f", "0.38"},
      {frac(1, 3), ".+f", "0.333333"},
      {frac(1, 3), ".2F", "0.33"},
      // precisions beyond what the float presentation supports print the repr;
      // digits too many to read are no precision at all
      {f(1.5), ".70000f", "1.5"},
      {f(1.5), "+.4000000000e", "+1.5"},
      {f(1.5), "+.99999999999f", "+1.500000"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(formatted(c.value, c.spec), c.text) << py_repr(c.value) << " under '" << c.spec << "'";
  // "1." plus 65535 digits makes 65537 characters. This precision is still honoured, whereas
  // .70000f in the table falls back to the repr.
  EXPECT_EQ(formatted(f(1.5), ".65535f").size(), 65537u);
  // 1048576 is the largest width the spec parser accepts; SpecGrammar checks that 1048577 is
  // refused.
  EXPECT_EQ(formatted(i(5), "1048576").size(), 1048576u);
}

struct ErrorCase {
  PyValue value;
  std::string spec;
  ErrorKind kind;
  std::string message;
};

TEST(PyFormat, Failures) {
  // The text has to match character for character, as PyError values are compared with their
  // messages.
  const std::string digit_limit =
      "Exceeds the limit (4300 digits) for integer string conversion; "
      "use sys.set_int_max_str_digits() to increase the limit";
  // 10^4300 has 4301 digits and is one over the limit. 10^400 is short enough to print but too
  // large for a double, so the float presentations fail with Overflow and an empty message.
  const ErrorCase cases[] = {
      {i(255), ",x", ErrorKind::Value, "Cannot specify ',' with 'x'."},
      {i(5), ",b", ErrorKind::Value, "Cannot specify ',' with 'b'."},
      {i(5), ".2d", ErrorKind::Value, "Precision not allowed in integer format specifier"},
      {i(5), ".0", ErrorKind::Value, "Precision not allowed in integer format specifier"},
      {i(1114112), "c", ErrorKind::Value, "%c arg not in range(0x110000)"},
      {i(-1), "c", ErrorKind::Value, "%c arg not in range(0x110000)"},
      {i(0xD800), "c", ErrorKind::Value, "%c arg not in range(0x110000)"},
      {pow2(64), "c", ErrorKind::Value, "%c arg not in range(0x110000)"},
      {str("abc"), "10", ErrorKind::Unsupported, "format spec 10 for this value"},
      {str("abc"), "s", ErrorKind::Unsupported, "format spec s for this value"},
      {make_none(), "d", ErrorKind::Unsupported, "format spec d for this value"},
      {list({i(1)}), ".2f", ErrorKind::Unsupported, "format spec .2f for this value"},
      {pow10(5000), "", ErrorKind::Value, digit_limit},
      {pow10(5000), "d", ErrorKind::Value, digit_limit},
      {pow10(4300), ",", ErrorKind::Value, digit_limit},
      {pow10(400), ".2f", ErrorKind::Overflow, ""},
      {pow10(400), "abc", ErrorKind::Overflow, ""},
  };
  for (const ErrorCase& c : cases) {
    const PyResult r = py_format(c.value, c.spec);
    // Must be fatal: the next line reads r.error(), which exists only when the call failed.
    ASSERT_FALSE(r) << "'" << c.spec << "' gave " << str_text(*r);
    EXPECT_EQ(r.error(), (PyError{c.kind, c.message})) << "'" << c.spec << "'";
  }
  // Big ints in other bases have no digit limit; repr shows the placeholder.
  EXPECT_EQ(formatted(pow10(5000), "x").size(), 4153u);
  // 5000 * log2(10) is about 16609.6, hence 16610 bits, and a quarter of that, rounded up, is the
  // 4153 hex digits above.
  EXPECT_EQ(py_repr(pow10(5000)), "<int of 16610 bits>");
  // 10^4299 has exactly 4300 digits, the longest decimal text still allowed.
  EXPECT_EQ(formatted(pow10(4299), "").size(), 4300u);
}

TEST(PyFormat, SpecGrammar) {
  // Uses all parts of a spec at once, in the order the grammar wants them: fill, alignment, sign,
  // z, #, 0, width, grouping, precision, type. The 0 before 12 is a flag of its own, not a digit
  // of the width.
  const auto full = parse_format_spec("*<+z#012,.3f");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->fill, U'*');
  EXPECT_EQ(full->align, '<');  // an explicit alignment keeps its fill
  EXPECT_EQ(full->sign, '+');
  EXPECT_TRUE(full->alternate);
  EXPECT_TRUE(full->zero);
  EXPECT_EQ(full->width, 12u);
  EXPECT_EQ(full->grouping, ',');
  EXPECT_EQ(full->precision, 3u);
  EXPECT_EQ(full->type, U'f');

  // With no alignment given, the zero flag implies fill '0' and '=', which pads between sign and
  // digits: -42 under "08" is -0000042.
  const auto zero = parse_format_spec("08");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->fill, U'0');
  EXPECT_EQ(zero->align, '=');

  // Fill and type are read as whole code points, so the two-byte character works in both places.
  // The parser takes a type letter it has no meaning for; what to do with it is left to the
  // formatter.
  const auto wide_fill = parse_format_spec("\u00e9^1048576\u00e9");
  ASSERT_TRUE(wide_fill);
  EXPECT_EQ(wide_fill->fill, U'\u00e9');
  EXPECT_EQ(wide_fill->width, 1048576u);
  EXPECT_EQ(wide_fill->type, U'\u00e9');

  const auto empty = parse_format_spec("");
  ASSERT_TRUE(empty);
  // Defaults: the sign is '-', a missing precision is absent rather than zero, and align 0 means
  // none was chosen.
  EXPECT_EQ(empty->sign, '-');
  EXPECT_FALSE(empty->precision);
  EXPECT_EQ(empty->align, 0);

  // These fail for a width one past the maximum, a number that overflows, a point without digits,
  // leftover characters or a second sign.
  for (const char* bad : {"1048577", "99999999999999999999", ".", ".x", "10.f", "ab", "1.2.3",
                          ".99999999999f", "+-d"})
    EXPECT_FALSE(parse_format_spec(bad)) << bad;
}

// The views point into the caller's buffer, so that string must outlive the result. A final
// newline adds no empty last line, but blank lines in the middle are kept.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    out.push_back(text.substr(0, end));
    // Without this exit, npos + 1 would wrap to 0, remove nothing and loop forever on a last line
    // that has no newline.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// A value written by tools/golden_format.py.
PyValue golden_value(const std::string& kind, const std::string& text) {
  // normalize_int picks the small or big form by size, so the data needs no separate kind for big
  // integers.
  if (kind == "int") return normalize_int(BigInteger(text));
  if (kind == "bool") return make_bool(text == "True");
  if (kind == "str") return make_str(text);
  if (kind == "float") return make_float(*parse_float_text(text));
  // Only fractions and complex numbers get this far: "1/3" is cut at the slash, a complex pair at
  // the space between its parts.
  const std::size_t cut = text.find(kind == "fraction" ? '/' : ' ');
  const std::string a = text.substr(0, cut);
  const std::string b = text.substr(cut + 1);
  if (kind == "fraction") return make_fraction(make_ratio(BigInteger(a), BigInteger(b)));
  return make_complex(*parse_float_text(a), *parse_float_text(b));
}

TEST(PyFormat, MatchesCPythonGolden) {
  const std::string data = read_test_data("pyfmt/format.jsonl");
  std::size_t checked = 0;
  std::size_t failures = 0;
  for (std::string_view line : lines_of(data)) {
    const auto row = parse_json(line);
    ASSERT_TRUE(row) << line;
    // Columns: value kind, value text, format spec, then a pair of status and text.
    const JsonArray& cols = row->items();
    const PyValue value = golden_value(cols[0].as_string(), cols[1].as_string());
    const std::string& spec = cols[2].as_string();
    const JsonArray& expected = cols[3].items();
    const std::string& status = expected[0].as_string();
    // Status "=" means the second element is the expected text. Any other status is an error kind
    // with its message, put in the shape that formatted() returns, so one string comparison covers
    // both outcomes.
    const std::string want = status == "=" ? expected[1].as_string()
                                           : "<" + status + ": " + expected[1].as_string() + ">";
    const std::string got = formatted(value, spec);
    ++checked;
    // The short circuit counts a failure only on a mismatch, and only the first 20 are printed;
    // the total is checked after the loop.
    if (got != want && ++failures <= 20)
      ADD_FAILURE() << cols[0].as_string() << " " << cols[1].as_string().substr(0, 40)
                    << " under '" << spec << "': got '" << got << "', want '" << want << "'";
  }
  EXPECT_EQ(failures, 0u);
  // Guards against a truncated data file, which would otherwise pass with few rows or none.
  EXPECT_GT(checked, 6000u);
}

// Reads plain hex without a prefix. from_chars works on a range, so a slice of a line needs no
// terminator.
std::uint64_t hex_bits(std::string_view hex) {
  std::uint64_t bits = 0;
  std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
  return bits;
}

// ".12g" on 100,000 doubles: the text is CPython's, and reading it back gives
// CPython's double bit for bit.
TEST(PyFormat, TwelveDigitsMatchCPythonBitForBit) {
  const std::string data = read_test_data("pyfmt/round12.txt");
  std::size_t checked = 0;
  std::size_t failures = 0;
  for (std::string_view line : lines_of(data)) {
    // A line holds the input bits, the expected text and the bits of the reread double; the first
    // and last space separate them.
    const std::size_t a = line.find(' ');
    const std::size_t b = line.rfind(' ');
    // Taking the double from its bits keeps a decimal parser out of the input side.
    const double x = std::bit_cast<double>(hex_bits(line.substr(0, a)));
    const std::string_view want = line.substr(a + 1, b - a - 1);
    const std::uint64_t want_bits = hex_bits(line.substr(b + 1));
    const std::string got = formatted(make_float(x), ".12g");
    const auto back = parse_float_text(got);
    ++checked;
    // !back is tested before *back is read. Comparing bits rather than values also tells -0.0 from
    // 0.0.
    if ((got != want || !back || std::bit_cast<std::uint64_t>(*back) != want_bits) &&
        ++failures <= 20)
      ADD_FAILURE() << line << ": got " << got;
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_EQ(checked, 100000u);
}

// The rounding path of every procedure: only the text (when it outgrows the
// short-string buffer) and its str box are allocated.
TEST(PyFormat, TwelveDigitsAllocateOnlyTheResult) {
  // The second value prints as -1.23456789012e-100, 19 characters, long enough to outgrow a
  // 15-character inline buffer; the others are shorter.
  for (const double x : {2.0 / 3.0, -1.23456789012345e-100, 1e300, 42.0}) {
    // Built before the counter is read, so that its own allocations are not charged to py_format.
    const PyValue v = make_float(x);
    const std::uint64_t before = thread_allocations();
    const PyResult r = py_format(v, ".12g");
    // Read before the assertions, which may allocate themselves.
    const std::uint64_t used = thread_allocations() - before;
    ASSERT_TRUE(r);
    // The capacity of an empty string is the inline buffer size, so the expected count adapts to
    // the standard library in use.
    const std::size_t text_buffer = str_text(*r).size() > std::string().capacity() ? 1 : 0;
    // The 1 is the str box.
    EXPECT_EQ(used, 1 + text_buffer) << str_text(*r);
  }
}

}  // namespace
