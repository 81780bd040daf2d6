// float_repr, format_significant and parse_float_text: worked examples and
// edge cases, and golden sweeps made by
// CPython (tools/golden_float_text.py).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "num/float_text.h"
#include "golden.h"

namespace {

using nuvo::float_repr;
using nuvo::format_significant;
using nuvo::parse_float_text;
using namespace nuvo::testing;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }
// Comparing bits tells 0.0 from -0.0, which == treats as equal.
std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(FloatRepr, PartExamples) {
  EXPECT_EQ(float_repr(0.1), "0.1");
  // The plain layout covers decimal exponents -4 to 15, so 1e15 and 0.0001 are written out while
  // 1e16 and 0.00001 take an exponent of at least two digits.
  EXPECT_EQ(float_repr(1e16), "1e+16");
  EXPECT_EQ(float_repr(1e15), "1000000000000000.0");
  EXPECT_EQ(float_repr(0.0001), "0.0001");
  EXPECT_EQ(float_repr(0.00001), "1e-05");
  EXPECT_EQ(float_repr(123456789.0), "123456789.0");
  EXPECT_EQ(float_repr(1.5e300), "1.5e+300");
  // The smallest subnormal is about 4.94e-324, but the single digit 5 is enough to read back as
  // it, so no more are written.
  EXPECT_EQ(float_repr(std::ldexp(1.0, -1074)), "5e-324");
  EXPECT_EQ(float_repr(-0.0), "-0.0");
}

TEST(FloatRepr, SpecialsAndLayouts) {
  EXPECT_EQ(float_repr(0.0), "0.0");
  EXPECT_EQ(float_repr(kNaN), "nan");
  // A NaN loses its sign, while infinities and zeros keep theirs.
  EXPECT_EQ(float_repr(-kNaN), "nan");
  EXPECT_EQ(float_repr(kInf), "inf");
  EXPECT_EQ(float_repr(-kInf), "-inf");
  EXPECT_EQ(float_repr(1.5e-3), "0.0015");
  EXPECT_EQ(float_repr(123.45), "123.45");
  EXPECT_EQ(float_repr(100000.0), "100000.0");
  EXPECT_EQ(float_repr(1.5e-7), "1.5e-07");
  EXPECT_EQ(float_repr(-2.5), "-2.5");
  EXPECT_EQ(float_repr(1.0), "1.0");
  // Doubles near 1e16 are 2 apart, so this is the last one below it and the largest value still in
  // the plain layout.
  EXPECT_EQ(float_repr(9999999999999998.0), "9999999999999998.0");
  EXPECT_EQ(float_repr(1.7976931348623157e308), "1.7976931348623157e+308");
  EXPECT_EQ(float_repr(2.2250738585072014e-308), "2.2250738585072014e-308");
  EXPECT_EQ(float_repr(1e22), "1e+22");
  // 1e23 lies exactly half way between two doubles and reads back as the lower one, whose last bit
  // is even. The single digit is found only if the ends of the rounding interval count as reading
  // back.
  EXPECT_EQ(float_repr(1e23), "1e+23");
  EXPECT_EQ(float_repr(0.3), "0.3");
  // The sum is the double just above the one written 0.3, so it needs 17 digits to be told apart.
  EXPECT_EQ(float_repr(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(float_repr(1.0 / 3.0), "0.3333333333333333");
  EXPECT_EQ(float_repr(-1e-5), "-1e-05");
  EXPECT_EQ(float_repr(1e100), "1e+100");
}

TEST(FloatRepr, ManyWrittenAtOnceMatchOneByOne) {
  // Lists longer than the blocks the writer frames at once, with specials,
  // signs and both layouts, and the empty list.
  std::vector<double> values;
  for (int i = 0; i < 100; ++i) {
    const double special[] = {0.0, -0.0, kInf, -kInf, kNaN};
    // i = 0, 7, 14, 21 and 28 pick the five specials in turn, and i = 35 starts again. The others
    // are negative for odd i, and the scale runs from 2^-30 to 2^29 so that both layouts occur.
    values.push_back(i % 7 == 0 ? special[i / 7 % 5] : (i % 2 ? -1.0 : 1.0) * std::ldexp(0.7 + i, i % 60 - 30) / 3);
  }
  // With a count of 0 the expected text is empty, so the writer must return the start of the
  // buffer and add no separator.
  for (const std::size_t count : {0u, 1u, 31u, 32u, 33u, 100u}) {
    std::string expected;
    for (std::size_t i = 0; i < count; ++i) expected += (i > 0 ? ", " : "") + float_repr(values[i]);
    // The writer gets a bare pointer and no size, so the room must be there beforehand: the
    // longest repr plus two characters of separator for each value, and kFloatReprRoom on top. The
    // returned end gives the real length.
    std::string text(count * (nuvo::kLongestFloatRepr + 2) + nuvo::kFloatReprRoom, '\0');
    char* const end = nuvo::write_float_reprs(text.data(), std::span<const double>(values.data(), count), ", ");
    text.resize(static_cast<std::size_t>(end - text.data()));
    EXPECT_EQ(text, expected) << count;
  }
}

// repr laid out from std::to_chars's shortest digits, which are the nearest
// of the shortest that read back, ties to an even digit, as repr's are.
std::string repr_from_to_chars(double x) {
  // The longest scientific form takes 24 characters, as in -1.7976931348623157e+308, so 64 are
  // enough and the call can't run out of room.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string text(buf, r.ptr);
  std::string sign;
  if (text.front() == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  // 123.45 arrives as 1.2345e+02, which gives e = 2 and the digits 12345; three of them stand
  // before the point, and the last line of the function puts it there.
  const auto e_at = text.find('e');
  const int e = std::stoi(text.substr(e_at + 1));
  std::string digits = text.substr(0, e_at);
  // A lone digit, as in 1e+16, comes without a point, so there is nothing to erase.
  if (digits.size() > 1) digits.erase(1, 1);
  // Outside the plain range the text from to_chars already has repr's form, with a signed exponent
  // of at least two digits, and needs just its sign back.
  if (e < -4 || e > 15) return text.insert(0, sign);
  // 0.0015 is 1.5e-03: e = -3 gives two zeros after the point, then 15.
  if (e < 0) return sign + "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
  const auto units = static_cast<std::size_t>(e) + 1;
  // A whole number is filled up with zeros and gets ".0": 1e15 has one digit and 16 units, so 15
  // zeros follow the 1.
  if (digits.size() <= units) return sign + digits + std::string(units - digits.size(), '0') + ".0";
  return sign + digits.insert(units, ".");
}

// On the doubles where a shortest conversion goes wrong if it does: powers
// of two (whose gap below is half the gap above), the subnormals, whole
// numbers, neighbours of powers of ten, random bit patterns and values as
// users type them.
TEST(FloatRepr, MatchesToCharsShortestOnTheHardCases) {
  int failures = 0;
  const auto check = [&](double x) {
    // Infinities and NaNs have no exponent for repr_from_to_chars to split at. Random bit patterns
    // can yield them, and the step below 2^-1074 yields zero.
    if (!std::isfinite(x) || x == 0.0) return;
    // Each mismatch is counted, but just the first ten are printed, so a broken conversion does
    // not flood the log; the count is checked at the end.
    if (float_repr(x) != repr_from_to_chars(x) && ++failures <= 10)
      ADD_FAILURE() << std::hexfloat << x << ": " << float_repr(x) << " against " << repr_from_to_chars(x);
  };
  // These exponents cover all the powers of two a double can hold, from the smallest subnormal to
  // 2^1023.
  for (int q = -1074; q <= 1023; ++q) {
    const double p = std::ldexp(1.0, q);
    check(p);
    check(std::nextafter(p, 0.0));
    check(std::nextafter(p, kInf));
  }
  for (std::uint64_t b = 1; b < 100'000; ++b) check(from_bits(b));
  // Starts at the largest subnormal, whose fraction bits are all set, and walks down 131071
  // values; the loop before it covers the smallest ones.
  for (std::uint64_t b = 0x000F'FFFF'FFFF'FFFF; b > 0x000F'FFFF'FFFE'0000; --b) check(from_bits(b));
  for (double w = 1; w < 1e6; ++w) check(w);
  for (int e = -323; e <= 308; ++e) {
    // 1e-324 would round to zero and 1e309 to infinity, which sets the ends of this loop. The
    // powers come from parse_float_text, so a fault there shows up here too.
    const double t = *parse_float_text("1e" + std::to_string(e));
    check(t);
    check(std::nextafter(t, 0.0));
    check(std::nextafter(t, kInf));
  }
  for (const double x : {9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 0.1, 0.3, 5e-324,
                         1.7976931348623157e308, 2.2250738585072014e-308, 2.225073858507201e-308,
                         123456789012345680.0, 1e-5, 9.999999999999999e-5, 1e16, 9999999999999998.0, -0.1, -1.5e-7, -1e300})
    check(x);
  // Fixed seeds give the same values on each run, so a reported failure can be repeated.
  std::mt19937_64 bits(20261212);
  // The mask clears the sign bit; negative values are covered by the list above.
  for (int i = 0; i < 2'000'000; ++i) check(from_bits(bits() & 0x7FFF'FFFF'FFFF'FFFF));
  std::mt19937_64 typed(7);
  for (int i = 0; i < 500'000; ++i) {
    const double a = static_cast<double>(typed() % 100'000'000) / 1e6;
    const double b = static_cast<double>(typed() % 100'000'000) / 1e6;
    check(a);
    // Subtracting two six-decimal values often leaves rounding error in the last bits, which gives
    // long digit strings; equal values give zero, which check skips.
    check(a - b < 0 ? b - a : a - b);
  }
  EXPECT_EQ(failures, 0);
}

TEST(FormatSignificant, PartExamples) {
  // The exponent form is used when the decimal exponent is below -4 or not less than the digit
  // count: 1234.5678 has exponent 3, and 3 digits were asked for.
  EXPECT_EQ(format_significant(1234.5678, 3), "1.23e+03");
  EXPECT_EQ(format_significant(0.000123456, 2), "0.00012");
  EXPECT_EQ(format_significant(0.0000123, 2), "1.2e-05");
  EXPECT_EQ(format_significant(100.0, 6), "100");
  // A count of 0 is taken as 1, so 2.7 rounds to one digit.
  EXPECT_EQ(format_significant(2.7, 0), "3");
  EXPECT_EQ(format_significant(-0.0, 6), "-0");
}

TEST(FormatSignificant, EdgeCases) {
  EXPECT_EQ(format_significant(0.0, 6), "0");
  EXPECT_EQ(format_significant(0.0, 0), "0");
  EXPECT_EQ(format_significant(kNaN, 6), "nan");
  EXPECT_EQ(format_significant(-kNaN, 6), "nan");
  EXPECT_EQ(format_significant(kInf, 3), "inf");
  EXPECT_EQ(format_significant(-kInf, 3), "-inf");
  EXPECT_EQ(format_significant(2.5, 1), "2");  // exact tie: half to even
  EXPECT_EQ(format_significant(3.5, 1), "4");
  EXPECT_EQ(format_significant(0.125, 2), "0.12");
  // The layout is chosen after rounding: the tie at six digits goes up to 1000000, whose exponent
  // 6 no longer fits in six digits.
  EXPECT_EQ(format_significant(999999.5, 6), "1e+06");
  EXPECT_EQ(format_significant(123456.0, 6), "123456");
  EXPECT_EQ(format_significant(1234567.0, 6), "1.23457e+06");
  EXPECT_EQ(format_significant(0.0001, 6), "0.0001");
  EXPECT_EQ(format_significant(0.00001, 6), "1e-05");
  EXPECT_EQ(format_significant(1e100, 6), "1e+100");
  EXPECT_EQ(format_significant(-1.5, 6), "-1.5");
  EXPECT_EQ(format_significant(0.1, 17), "0.10000000000000001");
  EXPECT_EQ(format_significant(0.1, 20), "0.10000000000000000555");
  EXPECT_EQ(format_significant(5e-324, 17), "4.9406564584124654e-324");
  // Exponent 16 is below 17 and stays plain; 1e17 reaches the count and switches.
  EXPECT_EQ(format_significant(1e16, 17), "10000000000000000");
  EXPECT_EQ(format_significant(1e17, 17), "1e+17");
  EXPECT_EQ(format_significant(-1, -5), "-1");  // a negative count counts as 1
}

TEST(FormatSignificant, LongPrecisions) {
  // The exact value of 0.1 has 55 significant digits; beyond them only zeros.
  const std::string exact = "0.1000000000000000055511151231257827021181583404541015625";
  EXPECT_EQ(format_significant(0.1, 55), exact);
  EXPECT_EQ(format_significant(0.1, 1000), exact);
  EXPECT_EQ(format_significant(0.1, 65536), exact);
  EXPECT_EQ(format_significant(0.1, 1'000'000), exact);  // taken as 65536
  // 2^-1074 has 751 significant digits; 2^1023 has 308 digits, shown whole.
  const std::string tiny = format_significant(5e-324, 65536);
  EXPECT_EQ(tiny.substr(0, 22), "4.94065645841246544176");
  EXPECT_EQ(tiny.substr(tiny.size() - 12), "7265625e-324");
  // One digit, the point, 750 more digits and the five characters of e-324.
  EXPECT_EQ(tiny.size(), 1u + 1u + 750u + 5u);
  const std::string big = format_significant(std::ldexp(1.0, 1023), 400);
  EXPECT_EQ(big.size(), 308u);
  EXPECT_EQ(big.substr(0, 10), "8988465674");
  // The decimal exponent is 307, so 308 digits are the fewest that keep the plain layout; 307
  // switch to an exponent.
  EXPECT_EQ(format_significant(std::ldexp(1.0, 1023), 308).size(), 308u);
  EXPECT_EQ(format_significant(std::ldexp(1.0, 1023), 307).substr(0, 10), "8.98846567");
  // 1e22 is held exactly by a double, so no stray digits appear at 30.
  EXPECT_EQ(format_significant(1e22, 30), "10000000000000000000000");
}

TEST(ParseFloatText, PartExamples) {
  // An empty optional equals no double, so these comparisons also check that the text was
  // accepted.
  EXPECT_EQ(parse_float_text(" 2.5 "), 2.5);
  EXPECT_EQ(parse_float_text("-inf"), -kInf);
  EXPECT_EQ(parse_float_text("+Infinity"), kInf);
  EXPECT_EQ(parse_float_text("INF"), kInf);
  const auto nan = parse_float_text("-nan");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
  EXPECT_FALSE(std::signbit(*nan));  // the sign of a NaN is ignored
  // An underscore may stand singly between two digits; the lists of bad texts try it at the ends,
  // doubled, and beside a point, a sign and an exponent letter.
  EXPECT_EQ(parse_float_text("1_000.5"), 1000.5);
  for (const char* bad : {"_1", "1_", "1__0", "1_.5", "e5", "+-1", "", "+", "1,5",
                          "\xd9\xa3" /* U+0663 ARABIC-INDIC DIGIT THREE */})
    EXPECT_FALSE(parse_float_text(bad).has_value()) << bad;
  EXPECT_EQ(parse_float_text("5."), 5.0);
  EXPECT_EQ(parse_float_text(".5"), 0.5);
  EXPECT_EQ(parse_float_text("1e5"), 100000.0);
  EXPECT_EQ(parse_float_text("1E+05"), 100000.0);
  for (const char* bad : {"1.2.3", "1e", ".", "--5", "+-5", "-", "-_1", "1e_5", "0x10", "1 2"})
    EXPECT_FALSE(parse_float_text(bad).has_value()) << bad;
}

TEST(ParseFloatText, RangeAndWhiteSpace) {
  // Well-formed text beyond the range still gives a value: infinity or zero, with the sign kept.
  EXPECT_EQ(parse_float_text("1e400"), kInf);
  EXPECT_EQ(parse_float_text("-1e400"), -kInf);
  const auto tiny = parse_float_text("1e-400");
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(bits_of(*tiny), 0u);
  const auto ntiny = parse_float_text("-1e-400");
  ASSERT_TRUE(ntiny.has_value());
  EXPECT_EQ(bits_of(*ntiny), bits_of(-0.0));
  EXPECT_EQ(parse_float_text("0.000000000000000000001e330"), kInf);  // 1e309
  // The written exponent 330 is out of range alone, but 22 places after the point bring it to 308,
  // so the range must be judged on digits and exponent together.
  EXPECT_EQ(parse_float_text("0.0000000000000000000001e330"), 1e308);
  EXPECT_EQ(parse_float_text("100000000000000000000000e-344"), 1e-321);
  // This exponent does not fit in 64 bits, so it must be capped while it is read. With zero digits
  // the result stays zero whatever the exponent.
  EXPECT_EQ(parse_float_text("1e-99999999999999999999"), 0.0);
  EXPECT_EQ(parse_float_text("1e99999999999999999999"), kInf);
  EXPECT_EQ(parse_float_text("0e99999999999999999999"), 0.0);
  EXPECT_EQ(parse_float_text(std::string(400, '1') + "e-400"), 0.1111111111111111);
  EXPECT_EQ(parse_float_text("0." + std::string(400, '0') + "1e401"), 1.0);
  // Half the smallest subnormal is about 2.47032822920623272e-324: the first text lies just above
  // it and rounds up, the second just below and rounds to zero.
  EXPECT_EQ(parse_float_text("2.4703282292062328e-324"), 5e-324);
  EXPECT_EQ(parse_float_text("2.4703282292062327e-324"), 0.0);
  // The border between the largest double and infinity is about 1.797693134862315807e308, which
  // lies between this text and the next.
  EXPECT_EQ(parse_float_text("1.7976931348623158e308"), 1.7976931348623157e308);
  EXPECT_EQ(parse_float_text("1.7976931348623159e308"), kInf);
  // 2^53 + 1 is half way between two doubles and goes to the even one.
  EXPECT_EQ(parse_float_text("9007199254740993"), 9007199254740992.0);
  // The literal is split so that the 7 is not read as a further hex digit of the escape.
  EXPECT_EQ(parse_float_text("\xc2\xa0" "7\xe3\x80\x80"), 7.0);          // U+00A0, U+3000
  EXPECT_EQ(parse_float_text("\xe2\x80\xa8" "-7\xe2\x80\xa9"), -7.0);     // U+2028, U+2029
  EXPECT_EQ(parse_float_text(" \t\n\r\v\f8 "), 8.0);
  EXPECT_FALSE(parse_float_text("\x1c" "1").has_value());           // not White_Space
  EXPECT_FALSE(parse_float_text("\xe2\x80\x8b" "1").has_value());   // U+200B
  EXPECT_FALSE(parse_float_text("- 1").has_value());
}

TEST(FloatTextGolden, FormatSweep) {
  const std::string data = read_test_data("float_text/format.txt");
  ASSERT_FALSE(data.empty());
  // The order must match columns 1 to 4 of the data file.
  static constexpr int kDigits[] = {1, 6, 12, 17};
  std::size_t lines = 0;
  int failures = 0;
  for (const std::string_view line : text_lines(data)) {
    ++lines;
    const auto cols = split_fields(line, ' ');
    ASSERT_EQ(cols.size(), 5u) << line;
    double x = 0.0;
    if (cols[0] == "nan") {
      x = kNaN;
    } else {
      // Column 0 is both the input and the expected repr. Reading it with std::from_chars keeps
      // parse_float_text out of this test.
      const auto r = std::from_chars(cols[0].data(), cols[0].data() + cols[0].size(), x);
      ASSERT_TRUE(r.ec == std::errc() && r.ptr == cols[0].data() + cols[0].size()) << line;
    }
    std::string_view expected = cols[0];
    const std::string repr = float_repr(x);
    if (repr != expected && ++failures <= 20)
      ADD_FAILURE() << "float_repr: got " << repr << ", want " << expected;
    for (int k = 0; k < 4; ++k) {
      // "=" stands for the same text as the column before, so expected carries over. For 0.1 the
      // counts 1, 6 and 12 all give 0.1, and 17 gives 0.10000000000000001.
      if (cols[static_cast<std::size_t>(k) + 1] != "=") expected = cols[static_cast<std::size_t>(k) + 1];
      const std::string got = format_significant(x, kDigits[k]);
      if (got != expected && ++failures <= 20)
        ADD_FAILURE() << "format_significant(" << cols[0] << ", " << kDigits[k] << "): got "
                      << got << ", want " << expected;
    }
  }
  // Guards against a cut-off data file, which would otherwise pass with few lines checked.
  EXPECT_GE(lines, 100000u);
  EXPECT_EQ(failures, 0);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

TEST(FloatTextGolden, ParseSweep) {
  const std::string data = read_test_data("float_text/parse.txt");
  ASSERT_FALSE(data.empty());
  std::size_t lines = 0;
  std::size_t differs_from_cpython = 0;
  int failures = 0;
  for (const std::string_view line : text_lines(data)) {
    ++lines;
    const auto cols = split_fields(line, ' ');
    ASSERT_EQ(cols.size(), 3u) << line;
    std::string text;
    // Texts are stored as hex because they may hold spaces or bytes that would upset the split
    // into columns; "~" stands for the empty text.
    if (cols[0] != "~") {
      ASSERT_EQ(cols[0].size() % 2, 0u) << line;
      for (std::size_t i = 0; i < cols[0].size(); i += 2)
        text.push_back(static_cast<char>(hex_value(cols[0][i]) * 16 + hex_value(cols[0][i + 1])));
    }
    // "=": CPython's float() agrees; a letter names a deliberate difference
    // of ours (D: a non-ASCII decimal digit), where our answer
    // is expected.
    if (cols[2] != "=") ++differs_from_cpython;
    const auto got = parse_float_text(text);
    bool ok = false;
    // Column 1 is "-" for text that must be refused, "nan", or the bits of the double in hex. A
    // NaN is checked by kind and sign, as its other bits are left open.
    if (cols[1] == "-") {
      ok = !got.has_value();
    } else if (cols[1] == "nan") {
      ok = got.has_value() && std::isnan(*got) && !std::signbit(*got);
    } else {
      std::uint64_t bits = 0;
      std::from_chars(cols[1].data(), cols[1].data() + cols[1].size(), bits, 16);
      ok = got.has_value() && bits_of(*got) == bits;
    }
    if (!ok && ++failures <= 20)
      ADD_FAILURE() << "parse_float_text of hex " << cols[0] << ": want " << cols[1] << ", got "
                    << (got ? std::to_string(*got) : std::string("nothing"));
  }
  EXPECT_GE(lines, 3000u);
  EXPECT_LT(differs_from_cpython, lines / 10);
  EXPECT_EQ(failures, 0);
}

TEST(FloatTextGolden, ReprRoundTrips) {
  // Every repr reads back as the same double, through parse_float_text too.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  // The state must not start at zero, since the shifts and xors would leave it there.
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const double x = from_bits(state);
    if (!std::isfinite(x)) continue;
    const auto back = parse_float_text(float_repr(x));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(bits_of(*back), bits_of(x)) << float_repr(x);
  }
}

}  // namespace
