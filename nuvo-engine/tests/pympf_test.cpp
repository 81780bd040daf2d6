/*
 * Checks multiprecision (mpf) values: arithmetic, powers, rounding, conversion, comparison and
 * text. Operands are mostly built from doubles by m(), sent through the Python-level operators and
 * compared as text that starts with the result's kind, so "float 3.75" and "mpf mpf('1.0')" tell
 * the two ways of delivery apart. Which one an operator takes depends on the calling thread's
 * working precision: floats at the initial 53 bits, mpf values at the higher ones tried here.
 * Tests that change it hold a WorkingPrecision object, so that the next test on the thread starts
 * from 53 again. The rounding helpers are checked below the operators, against numbers built
 * directly with MPFR.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "engine/value_bridge.h"
#include "json.h"
#include "panic.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/power.h"
#include "py/repr.h"
#include "pyfmt.h"
#include "pympf.h"
#include "py_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

// An mpf value holding the double exactly.
PyValue m(double x) { return make_mpf(*to_mpf(f(x))); }

// An Mpf of `bits` bits read from MPFR's hexadecimal text ("0x1p-80").
Mpf hex_mpf(const char* text, mpfr_prec_t bits) {
  Mpf r(bits);
  // Base 0 lets MPFR take the base from the "0x" prefix; the number after "p" is a power of two.
  // "0x101p-8" is 257/256.
  mpfr_set_str(r.get(), text, 0, MPFR_RNDN);
  return r;
}

// The exact sum of powers of two, 2^e for each e, in an Mpf of `bits` bits.
Mpf powers_of_two(std::initializer_list<long> exponents, mpfr_prec_t bits) {
  // The sum is exact only if `bits` covers the distance from the highest to the lowest exponent:
  // {0, -53, -90} needs 91 bits.
  Mpf sum(bits), term(bits);
  // A new MPFR number is NaN, and NaN plus anything stays NaN, so the sum must be set to zero
  // first.
  mpfr_set_zero(sum.get(), 1);
  for (long e : exponents) {
    mpfr_set_ui_2exp(term.get(), 1, e, MPFR_RNDN);
    mpfr_add(sum.get(), sum.get(), term.get(), MPFR_RNDN);
  }
  return sum;
}

// As a sort key this hands each item back, so that py_sorted orders the items by their own values.
PyValue identity_key() {
  return make_function([](std::span<const PyValue> a) -> PyResult { return a[0]; });
}

// Tells success from failure without showing the value; meant for calls that are expected to fail.
template <class T>
std::string show_error(const std::expected<T, PyError>& r) {
  return r ? "no error" : r.error().debug_text();
}

// Keeps three outcomes apart, because an unordered comparison may answer False or be an error,
// depending on the operator.
std::string show_truth(const std::expected<bool, PyError>& r) {
  if (!r) return r.error().debug_text();
  return *r ? "True" : "False";
}

// Sets the thread's working precision for one test and puts 53 back.
class WorkingPrecision {
 public:
  explicit WorkingPrecision(mpfr_prec_t bits) { mpf_context().set_precision(bits); }
  // This restores the initial precision, not the one found at construction, so use these objects
  // one after another and not nested.
  ~WorkingPrecision() { mpf_context().set_precision(MpfContext::kInitialPrecision); }
};

using Binary = PyResult (*)(const PyValue&, const PyValue&);

// The operands are built together with the table, so they are converted at the precision in force
// at that moment; `text` only labels a failure.
struct OpCase {
  const char* text;
  Binary op;
  PyValue a, b;
  const char* expected;
};

void expect_cases(std::initializer_list<OpCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(show(c.op(c.a, c.b)), c.expected) << c.text;
}

// 1 + 2^-80 needs 81 bits: a double loses the small term, while 100 bits hold it exactly.
const double kTiny = std::ldexp(1.0, -80);  // 2^-80

TEST(Mpf, ContextStartsAt53BitsWithItsDerivedPrecisions) {
  const MpfContext& context = mpf_context();
  EXPECT_EQ(context.precision(), 53);
  // Conversion uses at least 64 bits here even though the working precision is 53; at 100 it
  // follows the working precision.
  EXPECT_EQ(context.conversion_precision(), 64);
  // Both samples fit working precision plus 64: 53 + 64 = 117, and 100 + 64 = 164 below.
  EXPECT_EQ(context.computing_precision(), 117);
  WorkingPrecision p(100);
  // `context` was taken before the change and sees the new values, so it must stay a reference and
  // not become a copy.
  EXPECT_EQ(context.conversion_precision(), 100);
  EXPECT_EQ(context.computing_precision(), 164);
  EXPECT_THROW(mpf_context().set_precision(0), Panic);
}

TEST(Mpf, EachThreadStartsWithItsOwnContextAt53Bits) {
  // Raised before the worker starts, so a context shared or inherited between threads would make
  // the worker deliver an mpf.
  WorkingPrecision p(100);
  std::string on_worker;
  std::thread worker([&] { on_worker = show(py_pow(m(2), f(0.5))); });
  // The join must come before on_worker is read, since the worker writes it without a lock.
  worker.join();
  EXPECT_EQ(on_worker, "float 1.4142135623730951");
  EXPECT_EQ(show(py_pow(m(2), f(0.5))), "mpf mpf('1.4142135623730951')");
}

TEST(Mpf, OperatorsAtTheInitialPrecisionDeliverFloats) {
  // The kind in each result matters as much as the number: a complex operand gives a complex.
  // Modulo takes the divisor's sign: 7 / -2 floors to -4, and 7 - (-4 * -2) is -1.
  expect_cases({
      {"mpf(1.5) + 2.25", py_add, m(1.5), f(2.25), "float 3.75"},
      {"1 + mpf(0.5)", py_add, i(1), m(0.5), "float 1.5"},
      {"mpf(0.1) + mpf(0.2)", py_add, m(0.1), m(0.2), "float 0.30000000000000004"},
      {"2^64 + 1 (big int) + mpf(0)", py_add, pow2(64, 1), m(0), "float 1.8446744073709552e+19"},
      {"Fraction(1, 2) + mpf(0.25)", py_add, frac(1, 2), m(0.25), "float 0.75"},
      {"mpf(5) - True", py_sub, m(5), make_bool(true), "float 4.0"},
      // 1/3 converts at 64 bits; times 3 it is 1 + 2^-65, which rounds to 1.0.
      {"Fraction(1, 3) * mpf(3)", py_mul, frac(1, 3), m(3), "float 1.0"},
      {"mpf(1) / 3", py_truediv, m(1), i(3), "float 0.3333333333333333"},
      {"mpf(1) / inf", py_truediv, m(1), f(kInf), "float 0.0"},
      {"mpf(inf) / mpf(inf)", py_truediv, m(kInf), m(kInf), "float nan"},
      {"mpf(2) * (1+1j)", py_mul, m(2), make_complex(1, 1), "complex (2+2j)"},
      {"(1+1j) - mpf(1)", py_sub, make_complex(1, 1), m(1), "complex 1j"},
      {"mpf(7.5) // 2", py_floordiv, m(7.5), i(2), "float 3.0"},
      {"mpf(7) % -2.0", py_mod, m(7), f(-2.0), "float -1.0"},
  });
}

TEST(Mpf, OperatorRefusals) {
  expect_cases({
      {"mpf + None", py_add, m(1), make_none(), "Type(\"unsupported operand type(s) for +\")"},
      {"str * mpf", py_mul, str("ab"), m(2), "Type(\"unsupported operand type(s) for *\")"},
      {"mpf - list", py_sub, m(1), list({}), "Type(\"unsupported operand type(s) for -\")"},
      {"mpf / dict", py_truediv, m(1), make_dict({}),
       "Type(\"unsupported operand type(s) for /\")"},
      {"mpf ** None", py_pow, m(1), make_none(), "Type(\"unsupported operand type(s) for **\")"},
      // Floor division and modulo keep the operators' own message: an mpf is a real there.
      {"mpf // None", py_floordiv, m(1), make_none(), "Type(\"unsupported operand for //\")"},
      {"mpf % Fraction", py_mod, m(1), frac(1, 2), "Type(\"unsupported operand for %\")"},
      {"mpf / mpf(0)", py_truediv, m(1), m(0), "ZeroDivision"},
      {"mpf / -0.0", py_truediv, m(1), f(-0.0), "ZeroDivision"},
      {"mpf / 0", py_truediv, m(1), i(0), "ZeroDivision"},
      {"mpf(1) // 0", py_floordiv, m(1), i(0), "ZeroDivision"},
  });
  EXPECT_EQ(show(py_neg(str("x"))), "Type(\"unsupported operand for unary -\")");
}

TEST(Mpf, Powers) {
  // Expected for a negative base, -0.0 and -inf included, with a fractional exponent. A float
  // exponent of 1e9 ends here too although it is whole, while the int 999999999 is still computed.
  const char* complex_power = "Unsupported(\"a complex power (mpc) of a negative mpf\")";
  expect_cases({
      {"mpf(0) ** -1", py_pow, m(0), i(-1), "ZeroDivision"},
      {"mpf(-0.0) ** -3", py_pow, m(-0.0), i(-3), "ZeroDivision"},
      {"mpf(0) ** 0.5", py_pow, m(0), f(0.5), "float 0.0"},
      {"mpf(0) ** inf", py_pow, m(0), f(kInf), "float 0.0"},
      {"mpf(0) ** nan", py_pow, m(0), f(kNaN), "float 0.0"},
      {"mpf(0) ** -0.5", py_pow, m(0), f(-0.5), "ZeroDivision"},
      {"mpf(0) ** -inf", py_pow, m(0), f(-kInf), "ZeroDivision"},
      {"mpf(-2) ** 0.5", py_pow, m(-2), f(0.5), complex_power},
      {"mpf(-0.0) ** 0.5", py_pow, m(-0.0), f(0.5), complex_power},
      {"mpf(-inf) ** 0.5", py_pow, m(-kInf), f(0.5), complex_power},
      {"mpf(-2) ** 1e9 (not below 10^9)", py_pow, m(-2), f(1e9), complex_power},
      {"mpf(-2) ** 2", py_pow, m(-2), i(2), "float 4.0"},
      {"mpf(-2) ** -2", py_pow, m(-2), i(-2), "float 0.25"},
      {"mpf(-2) ** 3.0", py_pow, m(-2), f(3.0), "float -8.0"},
      {"mpf(-2) ** 999999999", py_pow, m(-2), i(999999999), "float -inf"},
      {"mpf(2) ** -1074", py_pow, m(2), i(-1074), "float 5e-324"},
      {"mpf(nan) ** 0", py_pow, m(kNaN), i(0), "float 1.0"},
      {"mpf(nan) ** 0.5", py_pow, m(kNaN), f(0.5), "float nan"},
      {"mpf(2) ** 0.5", py_pow, m(2), f(0.5), "float 1.4142135623730951"},
      {"mpf(2) ** 1e9", py_pow, m(2), f(1e9), "float inf"},
      {"mpf(inf) ** -0.5", py_pow, m(kInf), f(-0.5), "float 0.0"},
      {"mpf(4) ** Fraction(1, 2)", py_pow, m(4), frac(1, 2), "float 2.0"},
      {"2 ** mpf(10)", py_pow, i(2), m(10), "float 1024.0"},
      {"mpf(2) ** 2j", py_pow, m(2), make_complex(2, 0), "complex (4+0j)"},
  });
}

TEST(Mpf, NegationAndAbsoluteValue) {
  EXPECT_EQ(show(py_neg(m(1.5))), "float -1.5");
  EXPECT_EQ(show(py_neg(m(kInf))), "float -inf");
  EXPECT_EQ(show(py_neg(m(kNaN))), "float nan");
  EXPECT_EQ(show(py_neg(m(0.0))), "float 0.0");  // the zero's sign is not delivered
  EXPECT_EQ(show(py_abs(m(-kInf))), "float inf");
  EXPECT_EQ(show(py_abs(m(-2))), "float 2.0");
}

TEST(Mpf, AboveThe53BitsOperationsDeliverMpfValuesOfThatPrecision) {
  WorkingPrecision p(100);
  PyValue x = *py_add(m(1), f(kTiny));  // 1 + 2^-80
  // The text is as short as a double's and hides the 2^-80, so the two checks below look at the
  // precision and at the remainder.
  EXPECT_EQ(show(x), "mpf mpf('1.0')");
  EXPECT_EQ(mpfr_get_prec(mpf_value(x).get()), 100);
  // Taking 1 away leaves 2^-80, about 8.27e-25; had the sum been rounded to 53 bits, this would be
  // 0.0.
  EXPECT_EQ(show(py_sub(x, i(1))), "mpf mpf('8.271806125530277e-25')");
  EXPECT_EQ(show(py_neg(x)), "mpf mpf('-1.0')");
  EXPECT_EQ(show(py_abs(m(-0.5))), "mpf mpf('0.5')");
  EXPECT_EQ(show(py_truediv(i(1), m(3))), "mpf mpf('0.3333333333333333')");
  EXPECT_EQ(show(py_pow(m(2), f(0.5))), "mpf mpf('1.4142135623730951')");
  EXPECT_EQ(show(py_pow(m(-2), i(-2))), "mpf mpf('0.25')");
  EXPECT_EQ(show(py_pow(m(0), f(0.5))), "mpf mpf('0.0')");
  // Refusals and the operators without a hand-over are the same as at 53 bits.
  EXPECT_EQ(show(py_add(x, make_none())), "Type(\"unsupported operand type(s) for +\")");
  EXPECT_EQ(show(py_floordiv(x, i(1))), "float 1.0");
  // The parts of a complex are doubles, so the 2^-80 is lost even at 100 bits.
  EXPECT_EQ(show(py_mul(x, make_complex(0, 1))), "complex 1j");
}

TEST(Mpf, ResultsAreRoundedToTheWorkingPrecision) {
  const PyValue big = m(std::ldexp(1.0, 62));
  {
    WorkingPrecision p(60);  // 2^62 + 1 needs 63 bits
    // With 60 bits, neighbours just above 2^62 are 8 apart, so adding 1 rounds back to 2^62 and
    // the difference is zero.
    PyValue sum = *py_add(big, i(1));
    EXPECT_EQ(show(sum), "mpf mpf('4.611686018427388e+18')");
    EXPECT_EQ(show(py_sub(sum, big)), "mpf mpf('0.0')");
  }
  {
    // With 64 bits the spacing at 2^62 is 1/2, so the 1 survives. The first block has to end
    // before this object is made.
    WorkingPrecision p(64);
    EXPECT_EQ(show(py_sub(*py_add(big, i(1)), big)), "mpf mpf('1.0')");
  }
  // At 53 bits the same sum is a float and the 1 is gone.
  EXPECT_EQ(show(py_sub(*py_add(big, i(1)), big)), "float 0.0");
}

TEST(Mpf, ToMpf) {
  EXPECT_FALSE(to_mpf(str("1")));
  EXPECT_FALSE(to_mpf(make_none()));
  EXPECT_FALSE(to_mpf(list({i(1)})));
  // Refused even with a zero imaginary part; the equality test below depends on this.
  EXPECT_FALSE(to_mpf(make_complex(1, 0)));

  auto one = to_mpf(make_bool(true));
  EXPECT_EQ(mpfr_cmp_ui(one->get(), 1), 0);
  auto tenth = to_mpf(f(0.1));
  EXPECT_EQ(mpfr_get_prec(tenth->get()), 64);
  // A double's 53 bits fit in 64, so converting there and back changes nothing.
  EXPECT_EQ(mpfr_get_d(tenth->get(), MPFR_RNDN), 0.1);
  // -2^63 has no positive counterpart in 64 bits, so a conversion that negates first as a signed
  // integer would overflow.
  auto minimum = to_mpf(i(INT64_MIN));
  EXPECT_EQ(mpfr_get_si(minimum->get(), MPFR_RNDN), INT64_MIN);

  // 2^64 + 1 at 64 bits is a tie between 2^64 and 2^64 + 2: even wins.
  auto rounded = to_mpf(pow2(64, 1));
  EXPECT_EQ(mpfr_cmp(rounded->get(), hex_mpf("0x1p64", 64).get()), 0);
  // 1/3 is the quotient of 1 and 3 rounded to 64 bits.
  auto third = to_mpf(frac(1, 3));
  // 2^65 / 3 is 0xAAAAAAAAAAAAAAAA and two thirds, so the last digit rounds up to B.
  EXPECT_EQ(mpfr_cmp(third->get(), hex_mpf("0xAAAAAAAAAAAAAAABp-65", 64).get()), 0);

  WorkingPrecision p(100);
  // The same 65-bit integer that was rounded above fits whole in 100 bits.
  auto exact = to_mpf(pow2(64, 1));
  EXPECT_EQ(mpfr_get_prec(exact->get()), 100);
  EXPECT_EQ(mpfr_cmp(exact->get(), hex_mpf("0x10000000000000001", 100).get()), 0);
}

TEST(Mpf, ToPrecision) {
  struct Case {
    const char* text;
    Mpf x;
    mpfr_prec_t bits;
    Mpf expected;
  };
  // In units of 1/256, 8 bits step by 2 just above 1. So 0x101 is halfway between 0x100 and 0x102,
  // whose 8-bit mantissas are 0x80 and 0x81, and the even 0x80 wins; 0x103 goes to 0x104 (0x82)
  // for the same reason. In the third case a single bit far below the tie decides, so no low word
  // may be ignored.
  const Case cases[] = {
      {"a tie keeps the even last bit", hex_mpf("0x101p-8", 64), 8, hex_mpf("0x1p0", 8)},
      {"a tie rounds up to an even last bit", hex_mpf("0x103p-8", 64), 8, hex_mpf("0x104p-8", 8)},
      {"above the tie rounds up", hex_mpf("0x1010000000000001p-60", 128), 8,
       hex_mpf("0x102p-8", 8)},
      {"a carry raises the exponent", hex_mpf("0xFFFFFFFFFFFFFFFF", 64), 8, hex_mpf("0x1p64", 8)},
  };
  for (const auto& c : cases) {
    const Mpf r = mpf_to_precision(c.x, c.bits);
    EXPECT_EQ(mpfr_cmp(r.get(), c.expected.get()), 0) << c.text;
  }
  // A mantissa whose words already fit is kept, precision and all.
  EXPECT_EQ(mpfr_get_prec(mpf_to_precision(hex_mpf("0x3p-1", 64), 100).get()), 64);
  // With 64-bit words, 117 bits occupy two words, 128 bits in all, which is more than 120. The
  // number is therefore rounded and comes back with 120 bits, though its value already fits.
  EXPECT_EQ(mpfr_get_prec(mpf_to_precision(hex_mpf("0x3p-1", 117), 120).get()), 120);

  // A carry out of the largest exponent becomes an infinity of the sign.
  Mpf largest(64);
  // Stepping down from infinity gives the largest finite number: 64 one bits at the top exponent.
  // Rounding them to 8 bits must carry, with no exponent left to take the carry.
  mpfr_set_inf(largest.get(), 1);
  mpfr_nextbelow(largest.get());
  EXPECT_TRUE(mpfr_inf_p(mpf_to_precision(largest, 8).get()));
  mpfr_neg(largest.get(), largest.get(), MPFR_RNDN);
  const Mpf negative = mpf_to_precision(largest, 8);
  EXPECT_TRUE(mpfr_inf_p(negative.get()) && mpfr_signbit(negative.get()));

  // Left unset on purpose: a new Mpf is NaN, and NaN must pass through the rounding.
  Mpf nan(64);
  EXPECT_TRUE(mpfr_nan_p(mpf_to_precision(nan, 8).get()));
}

TEST(Mpf, ToDouble) {
  Mpf zero(64);
  mpfr_set_zero(zero.get(), -1);
  EXPECT_FALSE(std::signbit(mpf_to_double(zero)));
  EXPECT_TRUE(std::isnan(mpf_to_double(Mpf(64))));
  // 1 + 2^-53 + 2^-90: just above half an ulp of 1.0 rounds up.
  EXPECT_EQ(mpf_to_double(powers_of_two({0, -53, -90}, 100)), 1.0 + std::ldexp(1.0, -52));
  // Just above half the smallest subnormal is nearer to it than to zero.
  EXPECT_EQ(mpf_to_double(powers_of_two({-1075, -1200}, 140)), std::ldexp(1.0, -1074));
  // 2^-1076 is a quarter of the smallest subnormal, so zero is nearer.
  EXPECT_EQ(mpf_to_double(hex_mpf("0x1p-1076", 64)), 0.0);
  EXPECT_EQ(mpf_to_double(hex_mpf("0x1p1024", 64)), kInf);
  // 53 one bits times 2^971 is exactly the largest finite double.
  EXPECT_EQ(mpf_to_double(hex_mpf("-0x1FFFFFFFFFFFFFp971", 64)), -0x1.fffffffffffffp1023);
  // 54 one bits times 2^970 lie halfway between the largest double and 2^1024; the tie goes to
  // even, which is infinity.
  EXPECT_EQ(mpf_to_double(hex_mpf("-0x3FFFFFFFFFFFFFp970", 64)), -kInf);
}

TEST(Mpf, Compare) {
  EXPECT_EQ(mpf_compare(m(1), i(2)), Ordering::Less);
  EXPECT_EQ(mpf_compare(m(kInf), pow2(1000)), Ordering::Greater);
  EXPECT_EQ(mpf_compare(f(-kInf), m(-1e308)), Ordering::Less);
  EXPECT_EQ(mpf_compare(m(kInf), f(kInf)), Ordering::Equal);
  EXPECT_EQ(mpf_compare(m(-0.0), i(0)), Ordering::Equal);
  // No value means unordered: a nan on either side, or an operand that is not a number.
  EXPECT_EQ(mpf_compare(m(kNaN), m(kNaN)), std::nullopt);
  EXPECT_EQ(mpf_compare(m(1), f(kNaN)), std::nullopt);
  EXPECT_EQ(mpf_compare(m(1), str("1")), std::nullopt);
}

TEST(Mpf, Equality) {
  struct Case {
    PyValue a, b;
    bool equal;
  };
  const Case cases[] = {
      {m(1), i(1), true},
      {i(1), m(1), true},
      {m(1), make_bool(true), true},
      {m(1), f(1.0), true},
      {m(1), frac(1, 1), true},
      {m(0.5), frac(1, 2), true},
      {m(0.1), frac(1, 10), false},  // 1/10 converts to 64 bits, 0.1 has 53
      {m(-0.0), i(0), true},
      {m(kInf), f(kInf), true},
      {m(kNaN), m(kNaN), false},
      {m(1), str("1"), false},
      {m(1), make_none(), false},
      {m(1), make_complex(1, 0), false},  // a complex does not convert to mpf
      {pow2(64, 1), m(std::ldexp(1.0, 64)), true},  // the big int rounds to 64 bits
      {list({m(1), i(2)}), list({i(1), m(2)}), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(values_equal(c.a, c.b), c.equal) << py_repr(c.a) << " == " << py_repr(c.b);
  EXPECT_TRUE(*py_contains(list({m(1)}), i(1)));
  const PyValue x = m(1);
  // Identity is false for an mpf even against the same variable, so only equality can find one.
  EXPECT_FALSE(py_is(x, x));
}

TEST(Mpf, Orderings) {
  EXPECT_EQ(compare_values(m(1), i(2)), Ordering::Less);
  EXPECT_EQ(compare_values(pow2(1000), m(kInf)), Ordering::Less);
  // Where mpf_compare returns no value, compare_values returns an error, so sorting cannot
  // silently misplace a nan.
  EXPECT_EQ(show_error(compare_values(m(kNaN), i(1))), "Unsupported(\"nan or not a number\")");
  EXPECT_EQ(show_error(compare_values(m(1), str("a"))), "Unsupported(\"nan or not a number\")");
  // Items are compared across kinds but returned unconverted, so the mpf stays an mpf even at 53
  // bits.
  EXPECT_EQ(py_repr(*py_sorted(list({m(3), i(1), f(2.5)}), identity_key(), false)),
            "[1, 2.5, mpf('3.0')]");
  const PyValue args[] = {i(1), m(2), f(1.5)};
  EXPECT_EQ(py_repr(*py_min_max(args, true)), "mpf('2.0')");

  struct Case {
    const char* text;
    std::expected<bool, PyError> result;
    const char* expected;
  };
  // The str rows show where the operators part: < answers False for an unordered pair, <= passes
  // on the error of compare_values. A nan gives False in both.
  const Case cases[] = {
      {"mpf(1) < 2", py_lt(m(1), i(2)), "True"},
      {"mpf(1) < nan", py_lt(m(1), f(kNaN)), "False"},
      {"mpf(nan) < 1", py_lt(m(kNaN), i(1)), "False"},
      {"mpf(1) < str: unordered is false", py_lt(m(1), str("a")), "False"},
      {"{1} < mpf(1)", py_lt(set({i(1)}), m(1)), "Type(\"unsupported operand for <\")"},
      {"mpf(1) <= 1", py_le(m(1), i(1)), "True"},
      {"mpf(nan) <= 1.0", py_le(m(kNaN), f(1.0)), "False"},
      {"mpf(1) <= str", py_le(m(1), str("a")), "Unsupported(\"nan or not a number\")"},
      {"mpf(1) <= Fraction(1, 2)", py_le(m(1), frac(1, 2)), "False"},
      {"mpf(inf) <= 2^1000", py_le(m(kInf), pow2(1000)), "False"},
  };
  for (const auto& c : cases) EXPECT_EQ(show_truth(c.result), c.expected) << c.text;
}

TEST(Mpf, LessThanComparesInMultiprecisionLessOrEqualAsDoubles) {
  WorkingPrecision p(100);
  const PyValue x = *py_add(m(1), f(kTiny));                          // 1 + 2^-80
  const PyValue y = *py_add(m(std::ldexp(1.0, 64)), i(1));            // 2^64 + 1
  EXPECT_TRUE(*py_lt(f(1.0), x));
  EXPECT_FALSE(*py_lt(x, f(1.0)));
  EXPECT_TRUE(*py_le(x, f(1.0)));  // both become the double 1.0
  EXPECT_TRUE(*py_le(x, i(1)));
  EXPECT_TRUE(*py_le(x, m(1)));
  EXPECT_FALSE(values_equal(x, f(1.0)));
  EXPECT_EQ(compare_values(x, f(1.0)), Ordering::Greater);
  // An mpf with a big int goes through compare_values, in multiprecision.
  EXPECT_FALSE(*py_le(y, pow2(64)));
  EXPECT_TRUE(*py_le(pow2(64), y));
  EXPECT_FALSE(values_equal(y, pow2(64)));
  // Equal here because 100 bits hold 2^64 + 1; at 64 bits the big int would round to 2^64.
  EXPECT_TRUE(values_equal(y, pow2(64, 1)));
}

TEST(Mpf, Conversions) {
  EXPECT_EQ(*to_float(m(2.5)), 2.5);
  EXPECT_FALSE(truthy(m(0)));
  EXPECT_FALSE(truthy(m(-0.0)));
  // Only zero is false, whatever its sign; nan counts as true, as in Python.
  EXPECT_TRUE(truthy(m(kNaN)));
  EXPECT_TRUE(truthy(m(-kInf)));
  const auto parts = to_complex(m(2));
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->re, 2.0);
  EXPECT_EQ(parts->im, 0.0);

  // A named variable, because py_sum takes the start value by pointer.
  const PyValue start = m(1);
  struct Case {
    const char* text;
    PyResult result;
    const char* expected;
  };
  // int() cuts toward zero, so -2.7 gives -2, and 1e20 is beyond 64 bits and becomes a big int.
  // Adding 0.1 ten times with plain rounding to double at each step would give 0.9999999999999999,
  // so the 1.0 guards how py_sum accumulates.
  const Case cases[] = {
      {"float(mpf(0.5))", py_float(m(0.5)), "float 0.5"},
      {"int(mpf(2.7))", py_int(m(2.7)), "int 2"},
      {"int(mpf(-2.7))", py_int(m(-2.7)), "int -2"},
      {"int(mpf(1e20))", py_int(m(1e20)), "bigint 100000000000000000000"},
      {"int(mpf(nan))", py_int(m(kNaN)), "Value(\"cannot convert float NaN to integer\")"},
      {"int(mpf(inf))", py_int(m(kInf)), "Overflow"},
      {"sum([1, mpf(2), 0.5])", py_sum(list({i(1), m(2), f(0.5)})), "float 3.5"},
      {"sum([0.1] * 10 as mpf)", py_sum(list(std::vector<PyValue>(10, m(0.1)))), "float 1.0"},
      {"sum([mpf(1), Fraction(1, 2)])", py_sum(list({m(1), frac(1, 2)})), "float 1.5"},
      {"sum([None], mpf(1))", py_sum(list({make_none()}), &start),
       "Type(\"unsupported operand type(s) for +\")"},
      {"format(mpf, '.2f')", py_format(m(1), ".2f"),
       "Unsupported(\"format spec .2f for this value\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.result), c.expected) << c.text;
}

TEST(Mpf, TextAndOutput) {
  EXPECT_EQ(py_repr(m(0.1)), "mpf('0.1')");
  EXPECT_EQ(py_str(m(-kInf)), "mpf('-inf')");
  EXPECT_EQ(py_repr(list({m(1), i(2)})), "[mpf('1.0'), 2]");
  // JSON has no nan or infinity, so both become null, and the zero loses its sign.
  EXPECT_EQ(json_text(value_to_output(list({m(1.5), m(-0.0), m(kNaN), m(kInf)}))),
            "[1.5,0.0,null,null]");
  // JSON keys are strings, so an mpf key is written as its repr while an mpf value becomes a
  // number.
  EXPECT_EQ(json_text(value_to_output(make_dict({{m(2), m(0.25)}}))), "{\"mpf('2.0')\":0.25}");
  WorkingPrecision p(100);
  // Computed to 100 bits, yet both forms of output show only the digits a double needs.
  const PyValue third = *py_truediv(m(1), i(3));
  EXPECT_EQ(py_repr(third), "mpf('0.3333333333333333')");
  EXPECT_EQ(json_text(value_to_output(third)), "0.3333333333333333");
}

}  // namespace
}  // namespace nuvo
