// The math module: worked cases and messages, and sweeps against golden
// results made by CPython's math module (tools/golden_math.py).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "py/repr.h"
#include "golden.h"
#include "golden_values.h"
#include "py_test_support.h"
#include "pymath.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

// "int -3", "bigint 1000...", "float -0.0", "bool True", or the error's debug text.
std::string show(const PyResult& r) {
  // Being declared in this unnamed namespace, the function hides the show that the using-directive
  // brings in from the support header, so calls here are not ambiguous.
  if (!r) return r.error().debug_text();
  const std::string kind(r->is(Kind::BigInt) ? "bigint" : type_name(r->kind()));
  return kind + " " + py_repr(*r);
}

// One call of a one-argument math function, with the expected outcome in the form show() gives, so
// results and errors share a table.
struct Case {
  const char* name;
  PyValue x;
  std::string expected;
};

// The debug text of a ValueError with this message, quotes included, because it is compared with
// show()'s output.
constexpr const char* kDomain = "Value(\"math domain error\")";

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the name and argument
// identify the row.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(show(math_call(c.name, c.x)), c.expected) << c.name << "(" << py_repr(c.x) << ")";
}

TEST(MathCall, RoundingGivesIntegers) {
  // 10^400 is beyond the double range, so ceil can return it unchanged only by not going through a
  // double. The smallest 64-bit int in the table is written as a subtraction because
  // 9223372036854775808 does not fit the signed type. For -7/2 floor gives -4, while ceil and
  // trunc give -3.
  const PyValue ten_400 = big(("1" + std::string(400, '0')).c_str());
  check({
      {"floor", f(-2.5), "int -3"},
      {"ceil", f(-2.5), "int -2"},
      {"trunc", f(-2.5), "int -2"},
      {"floor", f(1e300),
       "bigint 1000000000000000052504760255204420248704468581108159154915854115511802457988908195786"
       "371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803"
       "737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056"
       "842838115669472196386865459400540160"},
      {"floor", i(7), "int 7"},
      {"ceil", ten_400, "bigint " + py_repr(ten_400)},
      {"trunc", i(-9223372036854775807 - 1), "int -9223372036854775808"},
      {"floor", f(kNaN), "Value(\"cannot convert float NaN to integer\")"},
      {"ceil", f(kInf), "Overflow"},
      {"trunc", f(-kInf), "Overflow"},
      {"floor", frac(-7, 2), "int -4"},
      {"ceil", frac(-7, 2), "int -3"},
      {"trunc", frac(-7, 2), "int -3"},
      {"ceil", frac(7, 2), "int 4"},
      {"floor", make_bool(true), "int 1"},
      {"floor", str("x"), "Type(\"a number is required\")"},
  });
  // Exact for Fractions beyond the double range.
  const PyValue huge = make_fraction(make_ratio(BigInteger(("1" + std::string(400, '0')).c_str()), 3));
  // 10^400 / 3 is 400 threes and a remainder of one third: floor drops it, and ceil turns the last
  // digit into 4.
  EXPECT_EQ(show(math_call("floor", huge)), "bigint " + std::string(400, '3'));
  EXPECT_EQ(show(math_call("ceil", huge)), "bigint " + std::string(399, '3') + "4");
}

TEST(MathCall, DomainAndRangeFailures) {
  // A finite argument whose result is too large gives Overflow, as exp(1000) does, but exp(inf) is
  // simply inf. The largest double is about e^709.78, so expm1(710) is just over. NaN passes
  // through sqrt, sin, exp and atanh, while asin and acos are expected to answer it with a domain
  // error.
  check({
      {"sqrt", i(-1), kDomain},
      {"sqrt", f(-0.0), "float -0.0"},
      {"sqrt", f(kNaN), "float nan"},
      {"sqrt", f(-kInf), kDomain},
      {"log", i(0), kDomain},
      {"log", f(-kInf), kDomain},
      {"log2", f(-0.0), kDomain},
      {"log10", f(0.0), kDomain},
      {"log", f(kInf), "float inf"},
      {"asin", i(2), kDomain},
      {"asin", f(kNaN), kDomain},
      {"acos", f(kNaN), kDomain},
      {"acos", f(-1.0), "float 3.141592653589793"},
      {"atanh", i(1), kDomain},
      {"atanh", f(kNaN), "float nan"},
      {"acosh", f(0.5), kDomain},
      {"acosh", i(1), "float 0.0"},
      {"log1p", i(-1), kDomain},
      {"log1p", f(-0.5), "float -0.6931471805599453"},
      {"sin", f(kInf), kDomain},
      {"cos", f(-kInf), kDomain},
      {"tan", f(kInf), kDomain},
      {"sin", f(kNaN), "float nan"},
      {"exp", i(1000), "Overflow"},
      {"exp", f(-kInf), "float 0.0"},
      {"exp", f(kNaN), "float nan"},
      {"exp", f(kInf), "float inf"},
      {"expm1", i(710), "Overflow"},
      {"sinh", f(-1000.0), "Overflow"},
      {"cosh", f(-kInf), "float inf"},
      {"tanh", f(kInf), "float 1.0"},
      {"erfc", f(-kInf), "float 2.0"},
      {"fabs", f(-kInf), "float inf"},
  });
}

TEST(MathCall, Gamma) {
  // Zero and the negative integers are poles and give a domain error. The upper range ends between
  // 171.5 and 171.7. Near zero gamma(x) is about 1/x, so 1e-300 still fits but 5e-324 would need
  // about 2e323 and overflows. Far below zero the result underflows yet keeps its sign, which
  // alternates between poles: -0.0 at -250.5 and 0.0 at -251.5.
  check({
      {"gamma", i(5), "float 24.0"},
      {"gamma", i(23), "float 1.1240007277776077e+21"},
      {"gamma", i(0), kDomain},
      {"gamma", f(-0.0), kDomain},
      {"gamma", i(-1), kDomain},
      {"gamma", f(-kInf), kDomain},
      {"gamma", f(kInf), "float inf"},
      {"gamma", f(kNaN), "float nan"},
      {"gamma", f(0.5), "float 1.7724538509055159"},
      {"gamma", f(-0.5), "float -3.544907701811032"},
      {"gamma", f(171.5), "float 9.483367566824801e+307"},
      {"gamma", f(171.7), "Overflow"},
      {"gamma", f(1e-300), "float 9.999999999999999e+299"},
      {"gamma", f(5e-324), "Overflow"},
      {"gamma", f(-250.5), "float -0.0"},
      {"gamma", f(-251.5), "float 0.0"},
      {"gamma", f(201.0), "Overflow"},
      {"lgamma", i(1), "float 0.0"},
      {"lgamma", i(2), "float 0.0"},
      {"lgamma", i(0), kDomain},
      {"lgamma", i(-3), kDomain},
      {"lgamma", f(-kInf), "float inf"},
      {"lgamma", f(kNaN), "float nan"},
      {"lgamma", f(0.5), "float 0.5723649429247004"},
      {"lgamma", f(-2.5), "float -0.05624371649767457"},
      {"lgamma", f(1e308), "Overflow"},
  });
}

TEST(MathCall, LargeIntegerLogarithms) {
  // No double holds 10^400, so sqrt and isfinite report Overflow, yet the logarithms still answer:
  // 400 * ln 10 is 921.034..., and log10 gives exactly 400.0.
  const PyValue ten_400 = big(("1" + std::string(400, '0')).c_str());
  // A negative integer of this size must fail as a domain error, not as Overflow, just like a
  // small one.
  const PyValue minus_ten_400 = big(("-1" + std::string(400, '0')).c_str());
  check({
      {"log", ten_400, "float 921.0340371976182"},
      {"log10", ten_400, "float 400.0"},
      {"log2", pow2(2000, 1), "float 2000.0"},
      {"log2", pow2(1024, -1), "float 1024.0"},  // the mantissa rounds up to 1.0
      {"log", minus_ten_400, kDomain},
      {"log10", minus_ten_400, kDomain},
      {"sqrt", ten_400, "Overflow"},
      {"isfinite", ten_400, "Overflow"},
      {"log2", pow2(1000), "float 1000.0"},  // fits a double: the ordinary path
  });
}

TEST(MathCall, ConversionsAndPredicates) {
  // Arguments are converted to a float even for the predicates, so isnan of a str is a type error
  // rather than False. Bools and Fractions convert, complex numbers do not.
  check({
      {"isnan", str("x"), "Type(\"a number is required\")"},
      {"exp", make_complex(1.0, 0.0), "Type(\"a number is required\")"},
      {"isnan", f(kNaN), "bool True"},
      {"isinf", f(-kInf), "bool True"},
      {"isfinite", f(kInf), "bool False"},
      {"isfinite", i(3), "bool True"},
      {"isinf", make_bool(true), "bool False"},
      {"exp", make_bool(false), "float 1.0"},
      {"sqrt", frac(1, 4), "float 0.5"},
      {"radians", i(180), "float 3.141592653589793"},
      {"degrees", f(3.141592653589793), "float 180.0"},
      {"log10", i(1000), "float 3.0"},
  });
}

TEST(MathCall, UnknownNames) {
  // Names match exactly, so a capital letter or trailing space is enough to miss, and the message
  // repeats the name as given. pow and atan2 take two arguments and fsum an iterable, so this
  // one-argument entry point refuses them too.
  for (const char* name : {"pow", "Log", "floor ", "", "fsum", "atan2"})
    EXPECT_EQ(show(math_call(name, i(1))), "Unsupported(\"math." + std::string(name) + "\")");
}

// Sweeps against CPython. Each line of data/pymath/*.txt is
//   <name>|<x>|<expected>|<cpython>
// with x written b:0/1, i:<decimal>, f:<16 hex digits of the double> or
// f:nan, q:<num>/<den>, c:<hex>:<hex> or s:<text>; results likewise, T or F
// for bools and E:<kind>[:<message>] for errors. <expected> is this runtime's
// answer; <cpython> is "=" when CPython agrees, else "<reason>:<CPython's answer>".

class MathGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(MathGolden, AgreesWithCPython) {
  // TEST_DATA_DIR has to be defined by the build as a string; the test parameter is the file name
  // without its extension.
  std::ifstream in(std::string(TEST_DATA_DIR) + "/pymath/" + GetParam() + ".txt");
  ASSERT_TRUE(in) << "missing golden file " << GetParam();
  int checked = 0, failures = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with # are not cases and do not count as checked.
    if (line.empty() || line[0] == '#') continue;
    // Within the loop this f hides the float builder of the same name.
    const auto f = split_fields(line, '|');
    // A line with a different number of fields ends the test for this file, since the indexing
    // below needs at least three.
    ASSERT_EQ(f.size(), 4u) << line;
    // The comparison is with the third field, the runtime's own expected answer; CPython's answer
    // in the fourth is not compared here.
    const std::string got = encode_golden_result(math_call(f[0], parse_golden_value(f[1])), true);
    ++checked;
    // All mismatches are counted, but only the first 40 are printed.
    if (got != f[2] && ++failures <= 40) ADD_FAILURE() << line << "\n  got " << got;
  }
  EXPECT_EQ(failures, 0);
  // A file with nothing but comments would pass the check above, so at least one case is required.
  EXPECT_GT(checked, 0);
}

// One file for each of the eight functions swept densely, one for the other names.
INSTANTIATE_TEST_SUITE_P(Sweeps, MathGolden,
                         ::testing::Values("sqrt", "exp", "log", "expm1", "erf", "erfc", "gamma",
                                           "lgamma", "others"));

}  // namespace
}  // namespace nuvo
