/*
 * Pins the exact text that py_repr and py_str give for each kind of value, comparing whole
 * strings. One table covers ordinary values, and separate tests cover the str forms, the cut-off
 * for long integers and the parts of a complex number.
 */
#include <gtest/gtest.h>

#include "py/repr.h"
#include "py_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

// A real part of +0 is dropped, giving 1j, but -0 is kept, giving (-0+0j). Strings take double
// quotes only when they hold a single quote and no double one.
TEST(Repr, Table) {
  const std::pair<PyValue, const char*> cases[] = {
      {make_complex(0, 1), "1j"},
      {make_complex(-0.0, 0), "(-0+0j)"},
      {make_complex(1, -0.0), "(1-0j)"},
      {make_complex(1, kNaN), "(1+nanj)"},
      {make_complex(0, -1), "-1j"},
      {make_complex(1.5, -0.5), "(1.5-0.5j)"},
      {make_complex(0, 1e16), "1e+16j"},
      {str("it's"), "\"it's\""},
      {str("it's \"x\""), "'it\\'s \"x\"'"},
      {str("\t\x07"), "'\\t\\x07'"},
      {tuple({i(1)}), "(1,)"},
      {tuple({}), "()"},
      {make_dict({}), "{}"},
      {set({}), "set()"},
      {set({i(1), i(2)}), "{1, 2}"},
      {make_dict({{i(1), str("a")}}), "{1: 'a'}"},
      {frac(-1, 2), "Fraction(-1, 2)"},
      {list({make_none(), make_bool(true), f(0.5), i(-3)}), "[None, True, 0.5, -3]"},
      {make_function([](auto) -> PyResult { return make_none(); }), "<function>"},
      {pow2(64), "18446744073709551616"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(py_repr(value), text);
}

// Only the outermost value takes its str form: a string inside a list keeps its quotes.
TEST(Repr, StrForms) {
  EXPECT_EQ(py_str(frac(3, 1)), "3");
  EXPECT_EQ(py_str(frac(-1, 2)), "-1/2");
  EXPECT_EQ(py_str(str("it's")), "it's");
  EXPECT_EQ(py_str(list({str("a")})), "['a']");
}

TEST(Repr, BigIntegerDigitLimit) {
  BigInteger ten_4299, ten_4300;
  mpz_ui_pow_ui(ten_4299.get_mpz_t(), 10, 4299);
  mpz_ui_pow_ui(ten_4300.get_mpz_t(), 10, 4300);
  EXPECT_EQ(py_repr(normalize_int(ten_4299)), "1" + std::string(4299, '0'));
  // 10^4300 has 4301 digits, one past the limit, and 4300 * log2(10) is about 14284.3, hence 14285
  // bits. The sign is not shown.
  EXPECT_EQ(py_repr(normalize_int(ten_4300)), "<int of 14285 bits>");
  EXPECT_EQ(py_repr(normalize_int(-ten_4300)), "<int of 14285 bits>");
  EXPECT_EQ(py_repr(pow2(14289)), "<int of 14290 bits>");
  EXPECT_EQ(bigint_to_decimal(ten_4300).error().message,
            "Exceeds the limit (4300 digits) for integer string conversion; "
            "use sys.set_int_max_str_digits() to increase the limit");
  // A Fraction's parts have no digit limit.
  EXPECT_EQ(py_str(make_fraction(Rational(ten_4300))).size(), 4301u);
}

TEST(Repr, ComplexPartText) {
  EXPECT_EQ(complex_part_text(1.0), "1");
  EXPECT_EQ(complex_part_text(-0.0), "-0");
  EXPECT_EQ(complex_part_text(2.5), "2.5");
  EXPECT_EQ(complex_part_text(1e16), "1e+16");
  EXPECT_EQ(complex_part_text(-kInf), "-inf");
}

}  // namespace
}  // namespace nuvo
