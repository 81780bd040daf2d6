// The wide state's operations in place: each rounds once, at the precision
// of the value it writes (not its operands'), an operand may be that value
// itself, and the value still knows whether anything that made it rounded.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "procedures/recursion_ladder.h"
#include "procedures/wide_real.h"

namespace time_series {
namespace {

struct InPlace {
  std::string name;
  std::function<WideReal()> run;
  double value;
  bool exact;
};

TEST(WideReal, AnOperationInPlaceRoundsOnceAtItsDestinationsPrecision) {
  const double near_one = 1.0 + 0x1p-7;  // 8 bits
  const std::vector<InPlace> cases = {
      {"a sum into 8 bits from operands of 64",
       [] {
         WideReal sum(0.0, 8);
         sum.set_sum(WideReal(1.0, 64), WideReal(0x1p-20, 64));
         return sum;
       },
       1.0, false},
      {"the same sum into 64 bits",
       [] {
         WideReal sum(0.0, 64);
         sum.set_sum(WideReal(1.0, 8), WideReal(0x1p-20, 8));
         return sum;
       },
       1.0 + 0x1p-20, true},
      {"a product plus a sum rounds once: what two roundings lose is kept",
       [near_one] {
         WideReal fused(0.0, 8);
         fused.set_product_plus(WideReal(near_one, 8), WideReal(near_one, 8), WideReal(-1.0 - 0x1p-6, 8));
         return fused;
       },
       0x1p-14, true},
      {"the product, then the sum",
       [near_one] {
         WideReal twice(0.0, 8);
         twice.set_product(WideReal(near_one, 8), WideReal(near_one, 8));
         twice += WideReal(-1.0 - 0x1p-6, 8);
         return twice;
       },
       0.0, false},
      {"an operand that is the destination: its rounding is kept after an exact step",
       [] {
         WideReal x(1.0, 8);
         x.set_sum(x, WideReal(0x1p-20, 64));
         x.add_product(x, WideReal(1.0, 8));
         return x;
       },
       2.0, false},
      {"a double set into 8 bits",
       [] {
         WideReal x(1.0, 8);
         x.set(0.1);
         return x;
       },
       0.10009765625, false},
      {"a halving into the same bits is exact",
       [] {
         WideReal half(0.0, 8);
         half.set_scaled(WideReal(255.0, 8), -1);
         return half;
       },
       127.5, true},
      {"scalings far past the doubles' range and back are exact",
       [] {
         WideReal x(3.0, 64);
         x.scale(-3000);
         x.scale(3000);
         return x;
       },
       3.0, true},
      {"a whole multiple, then a double added, each at the destination's bits",
       [] {
         WideReal x(0.0, 8);
         x.set_multiple(WideReal(3.0, 64), 85);
         x += 0.5;
         return x;
       },
       256.0, false},
  };
  for (const InPlace& c : cases) {
    SCOPED_TRACE(c.name);
    const WideReal result = c.run();
    EXPECT_EQ(result.nearest_double(), c.value);
    EXPECT_EQ(result.exact(), c.exact);
  }
}

// A value below the doubles' range keeps its size and its bits.
TEST(WideReal, AValueBelowTheDoublesRangeKeepsItsFractionAndExponent) {
  WideReal tiny(3.0, 64);
  tiny.scale(-1100);
  long exponent = 0;
  EXPECT_EQ(tiny.nearest_fraction(&exponent), 0.75);
  EXPECT_EQ(exponent, -1098);
  EXPECT_EQ(tiny.significant_bits(), 2);
}

// The bounds take a run's value rounded to 53 bits at any exponent: not
// flushed below the doubles' normal range, nor taken past their largest by
// a rounding that carries.
TEST(WideReal, AsALongDoubleAValueKeepsItsNearest53BitsAtAnyExponent) {
  struct Taken {
    std::string name;
    double start;  // at 200 bits, past the midpoint above it where `beyond`, then scaled
    bool beyond;
    long exponent;
    long double expected;
  };
  const std::vector<Taken> cases = {
      {"a normal double's bits", 1.0, true, 0, 0x1.0000000000001p+0L},
      {"the same below the normal range", 1.0, true, -1030, 0x1.0000000000001p-1030L},
      {"the least normal double", 1.0, false, -1022, 0x1p-1022L},
      {"a rounding to 2^1024", 2.0 - 0x1p-52, true, 1023, 0x1p+1024L},
      {"past the doubles' range", 1.0, true, 2000, 0x1.0000000000001p+2000L},
      {"a zero of either sign is +0", -0.0, false, 0, 0.0L},
  };
  for (const Taken& c : cases) {
    SCOPED_TRACE(c.name);
    WideReal v(c.start, 200);
    if (c.beyond) {
      v += 0x1p-53;
      v += 0x1p-80;
    }
    v.scale(c.exponent);
    const long double taken = as_long_double(v);
    EXPECT_EQ(taken, c.expected);
    EXPECT_EQ(std::signbit(taken), std::signbit(c.expected));
  }
}

}  // namespace
}  // namespace time_series
