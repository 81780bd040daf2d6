// The arithmetic operators: worked cases and messages, budget steps, in-place
// +=, and a sweep over number pairs against golden results made by CPython
// (tools/golden_arith.py).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "py/arith.h"
#include "py/compare.h"
#include "py/power.h"
#include "py/repr.h"
#include "golden.h"
#include "golden_values.h"
#include "py_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

// Lets the comparison operators stand in the same tables as arithmetic: a true or false answer
// becomes a bool value, and an error is passed on unchanged.
PyResult as_value(const std::expected<bool, PyError>& r) {
  if (!r) return std::unexpected(r.error());
  return make_bool(*r);
}

// One table row. The result is already computed when the row is built, so every call in a table
// has run, from top to bottom, before the first one is compared.
struct Case {
  const char* what;
  PyResult result;
  const char* expected;
};

// Compares the printed form of each result, which carries the kind as well as the value, so an int
// and a bigint of equal value would not match. EXPECT lets the remaining rows run after a
// mismatch, and the label names the row that failed.
void check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(show(c.result), c.expected) << c.what;
}

const PyValue T = make_bool(true);
const PyValue F = make_bool(false);
// The two ends of the signed 64-bit range, where one more step has to turn an int into a bigint.
const PyValue kMin = i(std::numeric_limits<std::int64_t>::min());
const PyValue kMax = i(std::numeric_limits<std::int64_t>::max());
PyValue cx(double re, double im) { return make_complex(re, im); }

// The kind must follow the size of the result, not that of the operands: 2^63 - 1 starts from a
// bigint and comes back as an int. The range is lopsided, so -(2^63) lands exactly on the minimum
// and is an int, while negating the minimum gives 2^63, one past the maximum, and needs a bigint.
TEST(Arith, IntegersPromoteAndComeBack) {
  check({
      {"True + True", py_add(T, T), "int 2"},
      {"-True", py_neg(T), "int -1"},
      {"abs(False)", py_abs(F), "int 0"},
      {"True * True", py_mul(T, T), "int 1"},
      {"max + 1", py_add(kMax, i(1)), "bigint 9223372036854775808"},
      {"min - 1", py_sub(kMin, i(1)), "bigint -9223372036854775809"},
      {"max * max", py_mul(kMax, kMax), "bigint 85070591730234615847396907784232501249"},
      {"min * -1", py_mul(kMin, i(-1)), "bigint 9223372036854775808"},
      {"2^63 - 1", py_sub(pow2(63), i(1)), "int 9223372036854775807"},
      {"2^64 - 2^64", py_sub(pow2(64), pow2(64)), "int 0"},
      {"-(2^63)", py_neg(pow2(63)), "int -9223372036854775808"},
      {"-min", py_neg(kMin), "bigint 9223372036854775808"},
      {"abs(min)", py_abs(kMin), "bigint 9223372036854775808"},
      {"abs(-2^64)", py_abs(py_neg(pow2(64)).value()), "bigint 18446744073709551616"},
      {"2^64 * True", py_mul(pow2(64), T), "bigint 18446744073709551616"},
  });
}

TEST(Arith, BigProductSizeLimit) {
  // 2^2097152 * 2^2097151 has exactly 4194304 bits; one bit more is refused.
  auto fits = py_mul(pow2(2097152), pow2(2097151));
  // An ASSERT, because the next line dereferences the result.
  ASSERT_TRUE(fits.has_value());
  // 2^a * 2^b has a + b + 1 bits, here 2097152 + 2097151 + 1 = 4194304.
  EXPECT_EQ(mpz_sizeinbase(bigint_value(*fits).get_mpz_t(), 2), 4194304u);
  // The product would be 2^4194304, which takes 4194305 bits.
  EXPECT_EQ(py_mul(pow2(2097152), pow2(2097152)).error(),
            unsupported("an integer beyond 64 bits"));
}

TEST(Arith, FloorDivisionAndRemainder) {
  check({
      {"7 // -2", py_floordiv(i(7), i(-2)), "int -4"},
      {"-7 // 2", py_floordiv(i(-7), i(2)), "int -4"},
      {"-7 // -2", py_floordiv(i(-7), i(-2)), "int 3"},
      {"7 % -2", py_mod(i(7), i(-2)), "int -1"},
      {"-7 % 2", py_mod(i(-7), i(2)), "int 1"},
      {"min // -1", py_floordiv(kMin, i(-1)), "bigint 9223372036854775808"},
      {"min % -1", py_mod(kMin, i(-1)), "int 0"},
      {"min // 1", py_floordiv(kMin, i(1)), "int -9223372036854775808"},
      {"1 // 0", py_floordiv(i(1), i(0)), "ZeroDivision"},
      {"1 % False", py_mod(i(1), F), "ZeroDivision"},
      {"-2^64 // 3", py_floordiv(py_neg(pow2(64)).value(), i(3)), "int -6148914691236517206"},
      {"-2^64 % 3", py_mod(py_neg(pow2(64)).value(), i(3)), "int 2"},
      {"2^64 % -3", py_mod(pow2(64), i(-3)), "int -2"},
      {"2^64 // 0", py_floordiv(pow2(64), i(0)), "ZeroDivision"},
      {"-7.0 % 2.0", py_mod(f(-7.0), f(2.0)), "float 1.0"},
      {"7.0 % -2.0", py_mod(f(7.0), f(-2.0)), "float -1.0"},
      {"6.0 % -3.0", py_mod(f(6.0), f(-3.0)), "float -0.0"},
      {"-6.0 // 3.0", py_floordiv(f(-6.0), f(3.0)), "float -2.0"},
      {"-0.0 // 5.0", py_floordiv(f(-0.0), f(5.0)), "float -0.0"},
      {"1.0 // -inf", py_floordiv(f(1.0), f(-kInf)), "float -1.0"},
      {"1.0 % 0.0", py_mod(f(1.0), f(0.0)), "ZeroDivision"},
      {"7 // 2.0", py_floordiv(i(7), f(2.0)), "float 3.0"},
      {"Fraction(7, 2) // 1", py_floordiv(frac(7, 2), i(1)), "int 3"},
      {"Fraction(7, 2) % 1", py_mod(frac(7, 2), i(1)), "Fraction Fraction(1, 2)"},
      {"-7 % Fraction(2, 3)", py_mod(i(-7), frac(2, 3)), "Fraction Fraction(1, 3)"},
      {"Fraction(7, 2) // 0.5", py_floordiv(frac(7, 2), f(0.5)), "float 7.0"},
      {"Fraction(1, 2) % 0", py_mod(frac(1, 2), i(0)), "ZeroDivision"},
      {"(1+2j) // 1", py_floordiv(cx(1, 2), i(1)), "Type(\"unsupported operand for //\")"},
      {"a str % 5", py_mod(str("%d"), i(5)), "Type(\"unsupported operand for %\")"},
      {"10**400 // 1.0", py_floordiv(pow2(1400), f(1.0)), "Overflow"},
  });
}

TEST(Arith, TrueDivision) {
  check({
      {"1 / 2", py_truediv(i(1), i(2)), "float 0.5"},
      {"True / 2", py_truediv(T, i(2)), "float 0.5"},
      {"10**30 / 10**10", py_truediv(big("1000000000000000000000000000000"), i(10000000000)),
       "float 1e+20"},
      {"2^64 / 3 rounds once", py_truediv(pow2(64), i(3)), "float 6.148914691236517e+18"},
      {"2^1400 / 1", py_truediv(pow2(1400), i(1)), "Overflow"},
      {"1 / 2^1400", py_truediv(i(1), pow2(1400)), "float 0.0"},
      {"0 / -2^64", py_truediv(i(0), py_neg(pow2(64)).value()), "float -0.0"},
      {"2^64 / 0", py_truediv(pow2(64), i(0)), "ZeroDivision"},
      {"1 / 0.0", py_truediv(i(1), f(0.0)), "ZeroDivision"},
      {"1 / -0.0", py_truediv(i(1), f(-0.0)), "ZeroDivision"},
      // The divisor is converted and checked before the dividend.
      {"2^1400 / 0.0", py_truediv(pow2(1400), f(0.0)), "ZeroDivision"},
      {"0.0 / 2^1400", py_truediv(f(0.0), pow2(1400)), "Overflow"},
      {"Fraction(1, 3) / 0", py_truediv(frac(1, 3), i(0)), "ZeroDivision"},
      {"Fraction(1, 3) / 2", py_truediv(frac(1, 3), i(2)), "Fraction Fraction(1, 6)"},
      {"(1+2j) / 0j", py_truediv(cx(1, 2), cx(0, 0)), "ZeroDivision"},
      {"(1+2j) / (3+4j)", py_truediv(cx(1, 2), cx(3, 4)), "complex (0.44+0.08j)"},
      {"1j / nan", py_truediv(cx(0, 1), f(kNaN)), "complex (nan+nanj)"},
  });
}

// A Fraction result stays a Fraction even when it is whole, as in 1/2 + 1/2. An integer too large
// for a double is reported differently by partner: Overflow beside a float, a type error beside a
// complex. The modulus rows rule out a plain square root of summed squares: the squares of 3 and 4
// times 5e-324 underflow to zero, yet the answer must be 5 units, 2.5e-323. With 1.5e308 twice the
// true modulus, about 2.1e308, is itself out of range.
TEST(Arith, FractionsComplexAndFloats) {
  check({
      {"1/2 + 1/2", py_add(frac(1, 2), frac(1, 2)), "Fraction Fraction(1, 1)"},
      {"1/3 + 0.5", py_add(frac(1, 3), f(0.5)), "float 0.8333333333333333"},
      {"1/3 - True", py_sub(frac(1, 3), T), "Fraction Fraction(-2, 3)"},
      {"2^64 * 1/2", py_mul(pow2(64), frac(1, 2)), "Fraction Fraction(9223372036854775808, 1)"},
      {"1/2 + 1j", py_add(frac(1, 2), cx(0, 1)), "complex (0.5+1j)"},
      {"(1+2j) * (3-4j)", py_mul(cx(1, 2), cx(3, -4)), "complex (11+2j)"},
      {"(1+2j) - 2^64", py_sub(cx(1, 2), pow2(64)), "complex (-1.8446744073709552e+19+2j)"},
      {"(1+2j) + 2^1400", py_add(cx(1, 2), pow2(1400)), "Type(\"unsupported operand for +\")"},
      {"2^1400 + 1.0", py_add(pow2(1400), f(1.0)), "Overflow"},
      {"3 * 0.1", py_mul(i(3), f(0.1)), "float 0.30000000000000004"},
      {"inf - inf", py_sub(f(kInf), f(kInf)), "float nan"},
      {"-0j", py_neg(cx(0, 0)), "complex (-0-0j)"},
      {"-0.0", py_neg(f(0.0)), "float -0.0"},
      {"-Fraction", py_neg(frac(1, 3)), "Fraction Fraction(-1, 3)"},
      {"abs(Fraction)", py_abs(frac(-1, 3)), "Fraction Fraction(1, 3)"},
      {"abs(-0.0)", py_abs(f(-0.0)), "float 0.0"},
      {"abs(3+4j)", py_abs(cx(3, 4)), "float 5.0"},
      {"abs(inf, nan)", py_abs(cx(kInf, kNaN)), "float inf"},
      {"abs(nan, 1)", py_abs(cx(kNaN, 1)), "float nan"},
      {"abs(1.5e308, 1.5e308)", py_abs(cx(1.5e308, 1.5e308)), "Overflow"},
      {"abs(subnormals)", py_abs(cx(3 * 5e-324, 4 * 5e-324)), "float 2.5e-323"},
      {"abs(str)", py_abs(str("a")), "Type(\"unsupported operand for abs\")"},
      {"-None", py_neg(make_none()), "Type(\"unsupported operand for unary -\")"},
  });
}

// Code that compares real numbers takes fabs for the modulus of a complex with
// a zero imaginary part: the two agree on every double, however scaled (a NaN
// is a NaN, whatever its payload).
TEST(Arith, ModulusOfARealIsItsAbsoluteValue) {
  // The fixed seed makes every run test the same values, so a failure can be reproduced.
  std::mt19937_64 bits(20261212);
  // The edges come first: both zeros, the smallest subnormal, the smallest normal, the double just
  // below 1, the largest finite value, the infinities and a NaN.
  std::vector<double> values = {0.0, -0.0, 5e-324, -2.2250738585072014e-308, 0.5, 1.0 - 0x1p-53,
                                1.7976931348623157e308, -kInf, kInf, kNaN};
  // Random bit patterns, not random numbers in a range, spread the values evenly over all
  // exponents. About one in 2048 has the top exponent, so roughly a hundred of them are NaNs.
  for (int k = 0; k < 200000; ++k) values.push_back(std::bit_cast<double>(bits()));
  for (const double x : values) {
    const std::expected<double, PyError> modulus = complex_abs({x, 0.0});
    ASSERT_TRUE(modulus) << x;
    if (std::isnan(x)) {
      EXPECT_TRUE(std::isnan(*modulus));
    } else {
      // Compares bits because == treats 0.0 and -0.0 as equal; the modulus of -0.0 must be
      // positive zero.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(*modulus), std::bit_cast<std::uint64_t>(std::fabs(x))) << x;
    }
  }
}

// A repeat count must be an int that fits 64 bits: True is refused here although it counts as 1 in
// arithmetic, and a negative count gives an empty result. An empty string or list times the
// maximum must return empty. Subtracting lists or sets gives a set, with items matched by value
// across number kinds, so 1, 1.0 and True collapse into the first of them and [True] removes 1.
TEST(Arith, Containers) {
  check({
      {"'ab' * 3", py_mul(str("ab"), i(3)), "str 'ababab'"},
      {"3 * 'ab'", py_mul(i(3), str("ab")), "str 'ababab'"},
      {"'ab' * -1", py_mul(str("ab"), i(-1)), "str ''"},
      {"'ab' * True", py_mul(str("ab"), T), "Type(\"unsupported operand for *\")"},
      {"'ab' * 2^64", py_mul(str("ab"), pow2(64)), "Type(\"unsupported operand for *\")"},
      {"(1,) * 2", py_mul(tuple({i(1)}), i(2)), "Type(\"unsupported operand for *\")"},
      {"[1, 2] * 2", py_mul(list({i(1), i(2)}), i(2)), "list [1, 2, 1, 2]"},
      {"0 * [1]", py_mul(i(0), list({i(1)})), "list []"},
      {"'' * max", py_mul(str(""), kMax), "str ''"},
      {"max * []", py_mul(kMax, list({})), "list []"},
      {"'a' + 'b'", py_add(str("a"), str("b")), "str 'ab'"},
      {"[1] + [2]", py_add(list({i(1)}), list({i(2)})), "list [1, 2]"},
      {"(1,) + (2,)", py_add(tuple({i(1)}), tuple({i(2)})), "tuple (1, 2)"},
      {"[1] + (2,)", py_add(list({i(1)}), tuple({i(2)})), "Type(\"unsupported operand for +\")"},
      {"'a' + 1", py_add(str("a"), i(1)), "Type(\"unsupported operand for +\")"},
      {"None + None", py_add(make_none(), make_none()), "Type(\"unsupported operand for +\")"},
      {"[1, 2, 2, 3] - {2}", py_sub(list({i(1), i(2), i(2), i(3)}), set({i(2)})), "set {1, 3}"},
      {"{1, 2} - [2]", py_sub(set({i(1), i(2)}), list({i(2)})), "set {1}"},
      {"[1, 1] - []", py_sub(list({i(1), i(1)}), list({})), "set {1}"},
      {"[1, 1.0, True] - [2.0]", py_sub(list({i(1), f(1.0), T}), list({f(2.0)})), "set {1}"},
      {"[1] - [True]", py_sub(list({i(1)}), list({T})), "set set()"},
      {"{} - {}", py_sub(make_dict({}), make_dict({})), "Type(\"unsupported operand for -\")"},
      {"'a' - 'a'", py_sub(str("a"), str("a")), "Type(\"unsupported operand for -\")"},
  });
}

TEST(Arith, ConcatenationMakesNewContainersSharingItems) {
  PyValue inner = list({i(1)});
  PyValue outer = list({inner});
  PyValue doubled = py_mul(outer, i(2)).value();
  // Comparing boxes tests identity: the outer list is new, but its second item is the very same
  // inner list, not a copy.
  EXPECT_NE(doubled.box(), outer.box());
  EXPECT_EQ(seq_items(doubled)[1].box(), inner.box());
  EXPECT_EQ(seq_items(outer).size(), 1u);
}

TEST(Arith, InPlaceAdd) {
  PyValue x = list({i(1)});
  PyValue same = py_iadd(x, tuple({i(2), i(3)})).value();
  // The list on the left is changed and handed back, so x itself shows the added items.
  EXPECT_TRUE(py_is(same, x));
  EXPECT_EQ(py_repr(x), "[1, 2, 3]");
  // Adding a list to itself must append only the items it had at the start. A loop that read the
  // list while it grew would not end, or would read storage that had moved.
  ASSERT_TRUE(py_iadd(x, x).has_value());
  EXPECT_EQ(py_repr(x), "[1, 2, 3, 1, 2, 3]");
  // A string on the right is refused, although CPython would append its characters, and the
  // refusal must leave the list as it was.
  EXPECT_EQ(py_iadd(x, str("ab")).error(), type_error("unsupported operand for +"));
  EXPECT_EQ(py_repr(x), "[1, 2, 3, 1, 2, 3]");
  // Anything but a list on the left makes a new value.
  PyValue t = tuple({i(1)});
  PyValue joined = py_iadd(t, tuple({i(2)})).value();
  EXPECT_EQ(py_repr(joined), "(1, 2)");
  EXPECT_EQ(py_repr(t), "(1,)");
}

TEST(Arith, BudgetSteps) {
  // The ASSERTs in here return from the lambda only, so the thread is still joined. They all come
  // before the limit is set, so an early return cannot leave it in force.
  std::thread([] {
    const std::uint64_t start = budget_counter();
    ASSERT_TRUE(py_add(frac(1, 2), f(0.5)).has_value());  // the float retry counts again
    EXPECT_EQ(budget_counter(), start + 2);
    ASSERT_TRUE(py_iadd(list({}), list({i(1)})).has_value());  // extends in place: no step
    ASSERT_TRUE(py_iadd(i(1), i(1)).has_value());              // falls back to +
    // One step more than before: only the int addition counted, not the list extension.
    EXPECT_EQ(budget_counter(), start + 3);

    // With the limit equal to the current count, the next operation that counts a step is refused.
    set_budget_limit(budget_counter());
    const char* limit = "Unsupported(\"work limit\")";
    // The first six rows are refused before their operands are judged: None + None reports the
    // limit instead of a type error, and 1 / 0 the limit instead of a zero division. The last five
    // still give their answers at the same limit.
    check({
        {"None + None", py_add(make_none(), make_none()), limit},
        {"1.0 + 1.0", py_add(f(1), f(1)), limit},
        {"1 - 1", py_sub(i(1), i(1)), limit},
        {"1 * 1", py_mul(i(1), i(1)), limit},
        {"1 / 0", py_truediv(i(1), i(0)), limit},
        {"1 < 2", as_value(py_lt(i(1), i(2))), limit},
        {"2 ** 3", py_pow(i(2), i(3)), "int 8"},
        {"7 // 2", py_floordiv(i(7), i(2)), "int 3"},
        {"7 % 2", py_mod(i(7), i(2)), "int 1"},
        {"-1", py_neg(i(1)), "int -1"},
        {"abs(-1)", py_abs(i(-1)), "int 1"},
    });
    EXPECT_TRUE(take_budget_flag());
    clear_budget_limit();
  }).join();
}

// ---------------------------------------------------------------------------
// Sweep against CPython. Each line of ops.txt is
//   <op>|<a>|<b>|<expected>|<cpython>
// with values written as b:0/1, i:<decimal>, f:<16 hex digits of the double>
// or f:nan, c:<hex>:<hex>, q:<num>/<den>; comparison results T or F; errors
// E:<kind>[:<message>]. <expected> is this runtime's answer ("?" when the
// script cannot state it); <cpython> is "=" when CPython agrees, else
// "<reason>:<CPython's answer>". Unary operators leave <b> empty.

PyResult apply(std::string_view op, const PyValue& a, const PyValue& b) {
  // Whole strings are compared, so "/" cannot catch "//" and the order of the tests does not
  // matter.
  if (op == "+") return py_add(a, b);
  if (op == "-") return py_sub(a, b);
  if (op == "*") return py_mul(a, b);
  if (op == "/") return py_truediv(a, b);
  if (op == "//") return py_floordiv(a, b);
  if (op == "%") return py_mod(a, b);
  if (op == "**") return py_pow(a, b);
  if (op == "<") return as_value(py_lt(a, b));
  if (op == "<=") return as_value(py_le(a, b));
  // This comparison yields a plain bool with no error to carry, so it needs no as_value.
  if (op == "==") return make_bool(values_equal(a, b));
  if (op == "neg") return py_neg(a);
  if (op == "abs") return py_abs(a);
  // Marks the test as failed but does not stop it; the None returned only gives the caller
  // something to encode.
  ADD_FAILURE() << "bad operator " << op;
  return make_none();
}

TEST(ArithGolden, SweepAgainstCPython) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/arith/ops.txt");
  ASSERT_TRUE(in) << "missing golden file";
  int checked = 0, unknown = 0, failures = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = split_fields(line, '|');
    // A unary line still has five fields because the empty operand keeps its separators, as in
    // neg|i:5||i:-5|=.
    ASSERT_EQ(f.size(), 5u) << line;
    // Lines without a stated answer are counted and skipped before their operands are parsed.
    if (f[3] == "?") {
      ++unknown;
      continue;
    }
    const PyValue a = parse_golden_value(f[1]);
    // None fills the place of the missing operand; neg and abs do not look at it.
    const PyValue b = f[2].empty() ? make_none() : parse_golden_value(f[2]);
    // Messages are compared only where the expected answer states one.
    const bool with_message = f[3].starts_with("E:") && f[3].find(':', 2) != std::string_view::npos;
    // The search above starts at index 2 to pass the colon of "E:" itself. E:ZeroDivision has no
    // further colon, so only the kind is compared, while E:Type:unsupported operand for + is
    // compared with its message.
    const std::string got = encode_golden_result(apply(f[0], a, b), with_message);
    ++checked;
    // The count rises only on a mismatch, since && stops at a match. The first 40 are printed with
    // their line, and the rest show up only in the total.
    if (got != f[3] && ++failures <= 40) ADD_FAILURE() << line << "\n  got " << got;
  }
  EXPECT_EQ(failures, 0);
  // Without this, a file that is empty or holds only comments would pass with nothing tested.
  EXPECT_GT(checked, 0);
  std::printf("checked %d cases, %d without a stated answer\n", checked, unknown);
}

}  // namespace
}  // namespace nuvo
