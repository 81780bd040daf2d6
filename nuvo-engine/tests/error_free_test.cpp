// The fused product's pair must be Dekker's to the bit (the sign of a zero
// error included) for every pair of factors, exact or not.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "num/error_free.h"

namespace {

void expect_same_pair(double a, double b) {
  const nuvo::Rounded<> split = nuvo::two_product(a, b);
  const nuvo::Rounded<> fused = nuvo::fused_two_product(a, b);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(split.value), std::bit_cast<std::uint64_t>(fused.value)) << a << " * " << b;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(split.error), std::bit_cast<std::uint64_t>(fused.error)) << a << " * " << b;
}

TEST(FusedTwoProduct, IsDekkersPairOnEveryRange) {
  // Factor exponents: ordinary, products near the exact floor on either
  // side, subnormal factors, factors about the split limit, products past
  // the float range.
  struct Range {
    int a_low, a_high, b_low, b_high;
  };
  const Range ranges[] = {{-60, 60, -60, 60},       {-470, -450, -470, -450}, {-500, -420, -520, -400},
                          {-1074, -1023, 0, 1000},  {-1074, -1023, -60, 60},  {980, 1023, -60, 60},
                          {990, 1000, -995, -980},  {500, 1023, 500, 1023},   {-1022, -900, 900, 1023}};
  std::mt19937_64 rng(43);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  for (const Range& r : ranges) {
    std::uniform_int_distribution<int> a_exp(r.a_low, r.a_high);
    std::uniform_int_distribution<int> b_exp(r.b_low, r.b_high);
    for (int i = 0; i < 20000; ++i) {
      const double a = std::ldexp(mantissa(rng), a_exp(rng)) * (rng() & 1 ? -1.0 : 1.0);
      const double b = std::ldexp(mantissa(rng), b_exp(rng)) * (rng() & 1 ? -1.0 : 1.0);
      expect_same_pair(a, b);
    }
  }
  // Exact products, zeros of both signs, the extremes.
  const double specials[] = {0.0, -0.0, 1.0, -3.0, 0.5, 0x1p-1074, -0x1p-1022, 0x1p995, 0x1.fffffffffffffp1023, 0.1};
  for (const double a : specials)
    for (const double b : specials) expect_same_pair(a, b);
}

}  // namespace
