// The ** operator: exact integer and Fraction powers within their limits, float
// special cases and complex powers. The sweep against CPython is in
// py_arith_test.cpp.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "py/power.h"
#include "py/repr.h"
#include "py_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

struct Case {
  const char* what;
  PyResult result;
  const char* expected;
};

void check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(show(c.result), c.expected) << c.what;
}

const char* kBeyond64 = "Unsupported(\"an integer beyond 64 bits\")";
const PyValue T = make_bool(true);
PyValue cx(double re, double im) { return make_complex(re, im); }

TEST(Power, Integers) {
  check({
      {"2 ** 62", py_pow(i(2), i(62)), "int 4611686018427387904"},
      {"2 ** 63", py_pow(i(2), i(63)), "bigint 9223372036854775808"},
      {"-2 ** 63", py_pow(i(-2), i(63)), "int -9223372036854775808"},
      {"3 ** 40", py_pow(i(3), i(40)), "bigint 12157665459056928801"},
      {"2 ** 4194305", py_pow(i(2), i(4194305)), kBeyond64},
      {"3 ** 2^31", py_pow(i(3), pow2(31)), kBeyond64},
      {"2 ** 2^32", py_pow(i(2), pow2(32)), kBeyond64},
      {"-1 ** (2^32 + 1)", py_pow(i(-1), pow2(32, 1)), "int -1"},
      {"0 ** 0", py_pow(i(0), i(0)), "int 1"},
      {"0 ** 5", py_pow(i(0), i(5)), "int 0"},
      {"True ** 2^40", py_pow(T, pow2(40)), "int 1"},
      {"0 ** -1", py_pow(i(0), i(-1)), "ZeroDivision"},
      {"2 ** -2", py_pow(i(2), i(-2)), "float 0.25"},
      // One operand a big int.
      {"2^64 ** 2", py_pow(pow2(64), i(2)), "bigint 340282366920938463463374607431768211456"},
      {"2^64 ** -1", py_pow(pow2(64), i(-1)), "float 5.421010862427522e-20"},
      {"2^1400 ** -1", py_pow(pow2(1400), i(-1)), "Overflow"},
      {"0 ** 2^64", py_pow(i(0), pow2(64)), "int 0"},
      {"0 ** -2^64", py_pow(i(0), big("-18446744073709551616")), "ZeroDivision"},
      {"-1 ** 2^64", py_pow(i(-1), pow2(64)), "int 1"},
      {"-1 ** (2^64 + 1)", py_pow(i(-1), pow2(64, 1)), "int -1"},
      {"2 ** 2^64", py_pow(i(2), pow2(64)), kBeyond64},
      {"2 ** -2^64 underflows", py_pow(i(2), big("-18446744073709551616")), "float 0.0"},
      {"2^64 ** 2^63", py_pow(pow2(64), pow2(63)), kBeyond64},
  });
}

TEST(Power, LargestExactIntegerPower) {
  auto r = py_pow(i(2), i(4194304));
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(r->is(Kind::BigInt));
  EXPECT_EQ(mpz_sizeinbase(bigint_value(*r).get_mpz_t(), 2), 4194305u);
}

TEST(Power, Fractions) {
  check({
      {"Fraction(2) ** 100001", py_pow(frac(2, 1), i(100001)),
       "Unsupported(\"an exact power beyond 100000\")"},
      {"Fraction(1, 2) ** -100001", py_pow(frac(1, 2), i(-100001)),
       "Unsupported(\"an exact power beyond 100000\")"},
      {"Fraction(0) ** -1", py_pow(frac(0, 1), i(-1)), "ZeroDivision"},
      {"Fraction(1, 2) ** 'a'", py_pow(frac(1, 2), str("a")), "Type(\"a number is required\")"},
      {"2 ** Fraction(-3)", py_pow(i(2), frac(-3, 1)), "Fraction Fraction(1, 8)"},
      {"2 ** Fraction(3)", py_pow(i(2), frac(3, 1)), "int 8"},
      {"Fraction(1, 4) ** 0.5", py_pow(frac(1, 4), f(0.5)), "float 0.5"},
      {"2 ** Fraction(1, 2)", py_pow(i(2), frac(1, 2)), "float 1.4142135623730951"},
      {"Fraction(-2, 3) ** 3", py_pow(frac(-2, 3), i(3)), "Fraction Fraction(-8, 27)"},
      {"Fraction(-2, 3) ** -3", py_pow(frac(-2, 3), i(-3)), "Fraction Fraction(-27, 8)"},
      {"Fraction(2, 3) ** Fraction(2)", py_pow(frac(2, 3), frac(2, 1)), "Fraction Fraction(4, 9)"},
      {"Fraction(1, 2) ** 0", py_pow(frac(1, 2), i(0)), "Fraction Fraction(1, 1)"},
      {"Fraction(1, 2) ** 2^64", py_pow(frac(1, 2), pow2(64)), "float 0.0"},
      {"Fraction(1, 2) ** Fraction(2^64)", py_pow(frac(1, 2), make_fraction(Rational(
           bigint_value(pow2(64))))), kBeyond64},
      {"4.0 ** Fraction(-1)", py_pow(f(4.0), frac(-1, 1)), "float 0.25"},
      {"-8 ** Fraction(1, 3)", py_pow(i(-8), frac(1, 3)), "complex (1.0000000000000002+1.7320508075688772j)"},
      {"None ** Fraction(1, 2)", py_pow(make_none(), frac(1, 2)), "Type(\"unsupported operand for **\")"},
      {"'a' ** Fraction(2)", py_pow(str("a"), frac(2, 1)), "Type(\"unsupported operand for **\")"},
  });
  // The largest exact exponent is allowed.
  EXPECT_TRUE(py_pow(frac(2, 1), i(100000)).has_value());
}

TEST(Power, Floats) {
  check({
      {"(-8.0) ** (1/3)", py_pow(f(-8.0), f(1.0 / 3)), "complex (1.0000000000000002+1.7320508075688772j)"},
      {"0.0 ** -1.0", py_pow(f(0.0), f(-1.0)), "ZeroDivision"},
      {"-0.0 ** -inf", py_pow(f(-0.0), f(-kInf)), "float inf"},
      {"-0.0 ** 3", py_pow(f(-0.0), i(3)), "float -0.0"},
      {"10.0 ** 400", py_pow(f(10.0), i(400)), "Overflow"},
      {"-10.0 ** 401", py_pow(f(-10.0), i(401)), "Overflow"},
      {"10.0 ** -400", py_pow(f(10.0), i(-400)), "float 0.0"},
      {"inf ** 2", py_pow(f(kInf), i(2)), "float inf"},
      {"nan ** 0.0", py_pow(f(kNaN), f(0.0)), "float 1.0"},
      {"nan ** -0.0", py_pow(f(kNaN), f(-0.0)), "float 1.0"},
      {"1.0 ** nan", py_pow(f(1.0), f(kNaN)), "float 1.0"},
      {"2.0 ** nan", py_pow(f(2.0), f(kNaN)), "float nan"},
      {"-1.0 ** inf", py_pow(f(-1.0), f(kInf)), "float 1.0"},
      {"-inf ** 3", py_pow(f(-kInf), i(3)), "float -inf"},
      // A negative infinity to a fractional power is a complex power here.
      {"-inf ** 0.5", py_pow(f(-kInf), f(0.5)), "complex (inf+infj)"},
      {"2 ** 0.5", py_pow(i(2), f(0.5)), "float 1.4142135623730951"},
      {"2^1400 ** 0.5", py_pow(pow2(1400), f(0.5)), "Overflow"},
      {"'ab' ** 2", py_pow(str("ab"), i(2)), "Type(\"unsupported operand for **\")"},
      {"[1] ** 2", py_pow(list({i(1)}), i(2)), "Type(\"unsupported operand for **\")"},
      {"2 ** None", py_pow(i(2), make_none()), "Type(\"unsupported operand for **\")"},
  });
}

// x ** 2 takes x * x only where that is pow's own result: every square, one
// at a time and over a span, has the bits of the C library's pow, across the
// whole exponent range, at half-way products and at the edges (zeros, ones,
// powers of two, subnormals, NaN, infinities); the span stops at the first
// overflow.
TEST(Power, SquaresAreThoseOfPow) {
  std::mt19937_64 rng(20261212);
  std::vector<double> x = {0.0, -0.0, 1.0, -1.0, 2.0, 0.5, 0x1p-1074, 0x1p-537, 0x1p511, 0x1.fffffffffffffp511,
                           kNaN, kInf, -kInf, 3.0, 1e-300, 1e150, 10000.0, 9999.999999, std::sqrt(2.0)};
  for (int k = 0; k < 20000; ++k) {
    const double fraction = std::ldexp(static_cast<double>(rng() >> 11), -53);  // in [0, 1)
    const int exponent = static_cast<int>(rng() % 1000) - 500;
    x.push_back((k % 2 == 0 ? 1.0 : -1.0) * std::ldexp(1.0 + fraction, k % 3 == 0 ? exponent : exponent / 40));
    // A 27-bit odd integer squares to a product half-way between two doubles.
    x.push_back(static_cast<double>((rng() >> 37) | (std::uint64_t{1} << 26) | 1));
  }
  // About the edge of the band where the product is taken: integers whose
  // exact squares lie 0.410, 0.434 and exactly 7/16 ULP from the product
  // (within), 0.441 and 0.465 (beyond), of both signs, as they are and scaled
  // to either side of 2^-400 and of 2^400.
  for (const double n : {1073754221.0, 1073754199.0, 1073754188.0, 1073754215.0, 1073754173.0})
    for (const int exponent : {0, -431, -430, 369, 370})
      for (const double sign : {1.0, -1.0}) x.push_back(sign * std::ldexp(n, exponent));
  std::vector<double> squares(x.size());
  ASSERT_EQ(float_squares(x, squares), x.size());
  volatile double two = 2.0;  // else the compiler makes pow(x, 2.0) x * x
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::uint64_t expected = std::bit_cast<std::uint64_t>(std::pow(x[i], two));
    ASSERT_EQ(std::bit_cast<std::uint64_t>(squares[i]), expected) << x[i];
    ASSERT_EQ(std::bit_cast<std::uint64_t>(float_pow(x[i], 2.0)->as_float()), expected) << x[i];
  }
  const std::vector<double> overflowing = {3.0, 1e200, 1e160, -1e155};
  std::vector<double> out(overflowing.size());
  EXPECT_EQ(float_squares(overflowing, out), 1u);
  EXPECT_EQ(out[0], 9.0);
  EXPECT_EQ(show(float_pow(-1e155, 2.0)), "Overflow");
}

TEST(Power, Complex) {
  check({
      {"(1+1j) ** 2", py_pow(cx(1, 1), i(2)), "complex 2j"},
      {"(1+1j) ** -2", py_pow(cx(1, 1), i(-2)), "complex -0.5j"},
      {"1j ** 0", py_pow(cx(0, 1), i(0)), "complex (1+0j)"},
      {"0j ** -1", py_pow(cx(0, 0), i(-1)), "ZeroDivision"},
      {"0j ** 1j", py_pow(cx(0, 0), cx(0, 1)), "ZeroDivision"},
      {"0j ** -0.5", py_pow(cx(0, 0), f(-0.5)), "ZeroDivision"},
      {"0j ** 0.5", py_pow(cx(0, 0), f(0.5)), "complex 0j"},
      {"0j ** nanj", py_pow(cx(0, 0), cx(1, kNaN)), "ZeroDivision"},
      {"1j ** 0.5", py_pow(cx(0, 1), f(0.5)), "complex (0.7071067811865476+0.7071067811865475j)"},
      {"2 ** 1j", py_pow(i(2), cx(0, 1)), "complex (0.7692389013639721+0.6389612763136348j)"},
      {"(1e200+1e200j) ** 2", py_pow(cx(1e200, 1e200), i(2)), "Overflow"},
      {"(1e200+1e200j) ** 2.5", py_pow(cx(1e200, 1e200), f(2.5)), "Overflow"},
      // Infinite operands give their IEEE result, not an error.
      {"(inf+0j) ** 2", py_pow(cx(kInf, 0), i(2)), "complex (nan+nanj)"},
      {"1j ** 2^1400", py_pow(cx(0, 1), pow2(1400)), "Type(\"unsupported operand for **\")"},
  });
}

}  // namespace
}  // namespace nuvo
