// log10_f64, log1p_f64 and lambert_w.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "num/logs.h"

namespace {

using nuvo::lambert_w;
using nuvo::log10_f64;
using nuvo::log1p_f64;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts the steps between neighbouring doubles. The key maps bit patterns onto integers that rise
// with the value: a negative double becomes minus its magnitude bits, so -0.0 and 0.0 both give 0,
// while 5e-324 and -5e-324 give 1 and -1, two steps apart.
std::int64_t ulp_distance(double a, double b) {
  auto key = [](double x) {
    const auto i = std::bit_cast<std::int64_t>(x);
    return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
  };
  const std::int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

// An xorshift step that updates the caller's state and returns it. The state must start non-zero,
// because zero maps to zero for good. The tests use fixed seeds, so a failing sample comes back on
// the next run.
std::uint64_t next_random(std::uint64_t& s) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return s;
}

TEST(Log10, PartExamples) {
  EXPECT_EQ(log10_f64(1000.0), 3.0);
  EXPECT_EQ(log10_f64(0.001), -3.0);
  EXPECT_TRUE(std::isnan(log10_f64(-1.0)));
  // 5e-324 is 2^-1074, the smallest positive double, so the result is -1074 times log10(2).
  EXPECT_NEAR(log10_f64(5e-324), -323.30621534311580, 1e-12);
  EXPECT_EQ(log10_f64(0.0), -kInf);
  EXPECT_EQ(log10_f64(-0.0), -kInf);
  EXPECT_EQ(log10_f64(kInf), kInf);
  EXPECT_TRUE(std::isnan(log10_f64(-kInf)));
  EXPECT_TRUE(std::isnan(log10_f64(kNaN)));
  EXPECT_EQ(log10_f64(1.0), 0.0);
  EXPECT_EQ(log10_f64(10.0), 1.0);
  EXPECT_EQ(log10_f64(0.5), -0.30102999566398120);
}

// log10(2) is split into a high part, 0.30102999566361177, and a low part, 3.694239077158931e-13;
// 0.4342944819032518 is 1 / ln 10. The comparison is exact, so the expected terms must keep their
// grouping: the small ones are summed before they join the large k product.
TEST(Log10, FollowsThePrescribedFormula) {
  // x = m 2^k with m in [1, 2) for x >= 1 and in [0.5, 1) for x < 1.
  EXPECT_EQ(log10_f64(1000.0),
            9 * 0.30102999566361177 + (std::log(1.953125) * 0.4342944819032518 + 9 * 3.694239077158931e-13));
  // 0.001 is 0.512 * 2^-9, so k is -9; a mantissa in [1, 2) would give 1.024 and k = -10 instead.
  EXPECT_EQ(log10_f64(0.001),
            -9 * 0.30102999566361177 + (std::log(0.512) * 0.4342944819032518 + -9 * 3.694239077158931e-13));
  const double sub = std::ldexp(1.5, -1060);  // subnormal: scaled by 2^54 first
  // 1.5 * 2^-1060 equals 0.75 * 2^-1059, which puts m in [0.5, 1) and makes k -1059.
  EXPECT_EQ(log10_f64(sub),
            -1059 * 0.30102999566361177 + (std::log(0.75) * 0.4342944819032518 + -1059 * 3.694239077158931e-13));
  for (int p = -300; p <= 300; ++p) EXPECT_NEAR(log10_f64(std::pow(10.0, p)), p, 1e-13 * std::max(1, std::abs(p)));
}

TEST(Log10, CloseToTheLibrary) {
  std::uint64_t s = 12345;
  for (int i = 0; i < 100000; ++i) {
    // The shift clears the sign bit and leaves the exponent bits random, so samples range from
    // tiny to huge. Patterns with all exponent bits set are infinity or NaN and are skipped.
    const double x = std::bit_cast<double>(next_random(s) >> 1);  // positive
    if (!std::isfinite(x) || x == 0.0) continue;
    const double want = std::log10(x);
    // The bound is absolute while |want| is below 1 and relative above it: at want = 300 it is
    // 1.2e-13.
    ASSERT_LE(std::fabs(log10_f64(x) - want), 4e-16 * std::max(1.0, std::fabs(want))) << x;
  }
}

TEST(Log1p, PartExamples) {
  EXPECT_EQ(log1p_f64(1e-300), 1e-300);
  EXPECT_EQ(log1p_f64(-1.0), -kInf);
  EXPECT_TRUE(std::isnan(log1p_f64(-1.5)));
  EXPECT_TRUE(std::isnan(log1p_f64(-kInf)));
  EXPECT_TRUE(std::isnan(log1p_f64(kNaN)));
  EXPECT_EQ(log1p_f64(kInf), kInf);
  EXPECT_EQ(log1p_f64(0.0), 0.0);
  // -0.0 == 0.0 holds, so only the sign bit can show that the zero kept its sign.
  EXPECT_TRUE(std::signbit(log1p_f64(-0.0)));
  EXPECT_EQ(log1p_f64(1e-10), 1e-10 - 1e-10 * 1e-10 * 0.5);  // |x| < 2^-29
  EXPECT_EQ(log1p_f64(1.0), 0.6931471805599453);
  EXPECT_EQ(log1p_f64(std::exp(1.0) - 1.0), 1.0);
}

TEST(Log1p, FaithfulAgainstTheLibrary) {
  std::uint64_t s = 99;
  int differ = 0;
  int total = 0;
  for (int i = 0; i < 200000; ++i) {
    // Bit 0 picks the sign, the bits above it the exponent, and the top 53 bits a fraction in [0,
    // 1). Negative samples are scaled by at most 2^0, which keeps them inside the domain above -1.
    const std::uint64_t r = next_random(s);
    // exponents spread over tiny, moderate and huge magnitudes, both signs
    const double x = (r & 1) ? std::ldexp(static_cast<double>(r >> 11) / 9007199254740992.0,
                                          static_cast<int>((r >> 1) % 120) - 60)
                             : -std::ldexp(static_cast<double>(r >> 11) / 9007199254740992.0,
                                           -static_cast<int>((r >> 1) % 60));
    if (x <= -1.0) continue;
    const double got = log1p_f64(x);
    const double want = std::log1p(x);
    ++total;
    if (got != want) ++differ;
    ASSERT_LE(ulp_distance(got, want), 1) << x;
  }
  // One step of error is allowed per sample, but fewer than one sample in twenty may differ at
  // all.
  EXPECT_LT(differ, total / 20);
  // From 2^53 = 9007199254740992 upwards 1 + x is no longer exact for these values; the first two
  // also lie far beyond the loop's largest scale, 2^59.
  for (double x : {1e300, 1.7976931348623157e308, 9007199254740992.0, 1.8e16, 4e16})
    EXPECT_LE(ulp_distance(log1p_f64(x), std::log1p(x)), 1) << x;
}

// The expansion of W around -1/e, with coefficients -1, 1, -1/3, 11/72 and -43/540. Callers
// compare it exactly, so reordering the products or sums can change the last bit and fail them.
double branch_series(double q) {
  return (((-1.0 + q) + q * q / (-3.0)) + 0.1527777777777778 * q * q * q) +
         -0.07962962962962963 * q * q * q * q;
}

TEST(LambertW, PartExamples) {
  // The double nearest -1/e lies slightly below the true value, yet both branches must return -1
  // for it and not the error text.
  const double branch_point = -1.0 / std::exp(1.0);
  EXPECT_EQ(lambert_w(branch_point, false).value(), -1.0);
  EXPECT_EQ(lambert_w(branch_point, true).value(), -1.0);
  EXPECT_EQ(lambert_w(-0.4, false).error(), "LambertW below -1/e has no real value");
  EXPECT_EQ(lambert_w(-0.4, true).error(), "LambertW below -1/e has no real value");
  EXPECT_EQ(lambert_w(0.0, false).value(), 0.0);
  EXPECT_EQ(lambert_w(0.0, true).error(),
            "the lower branch of LambertW is real only for -1/e <= x < 0");
  EXPECT_EQ(lambert_w(1.0, true).error(),
            "the lower branch of LambertW is real only for -1/e <= x < 0");
  EXPECT_NEAR(lambert_w(-0.1, true).value(), -3.577152063957297, 4e-15);
  EXPECT_NEAR(lambert_w(1.0, false).value(), 0.5671432904097838, 2e-16);
  EXPECT_EQ(lambert_w(kInf, false).value(), kInf);
  EXPECT_EQ(lambert_w(kNaN, false).error(), "LambertW of NaN");
  EXPECT_EQ(lambert_w(kNaN, true).error(), "LambertW of NaN");
  EXPECT_EQ(lambert_w(-kInf, false).error(), "LambertW below -1/e has no real value");
  EXPECT_EQ(lambert_w(kInf, true).error(),
            "the lower branch of LambertW is real only for -1/e <= x < 0");
}

TEST(LambertW, SeriesNearTheBranchPoint) {
  // Just above -1/e, p = sqrt(2 t) < 0.001: the series value, no Halley step.
  const double x = -0.36787944117144;
  // 2.718281828459045 is e rounded to a double and 1.4456468917292502e-16 is the rest of e. Here e
  // x nearly cancels 1, leaving t near 6.3e-15 and p near 1.1e-7, so dropping the tail would shift
  // t by almost one percent.
  const double t = (2.718281828459045 * x + 1.0) + 1.4456468917292502e-16 * x;
  const double p = std::sqrt(2.0 * t);
  ASSERT_LT(p, 0.001);
  ASSERT_GT(p, 0.0);
  EXPECT_EQ(lambert_w(x, false).value(), branch_series(p));
  EXPECT_EQ(lambert_w(x, true).value(), branch_series(-p));
}

TEST(LambertW, KnownValues) {
  EXPECT_NEAR(lambert_w(std::exp(1.0), false).value(), 1.0, 4e-16);
  EXPECT_NEAR(lambert_w(10.0, false).value(), 1.7455280027406994, 4e-16);
  EXPECT_NEAR(lambert_w(1e100, false).value(), 224.84310644511851, 1e-13);
  EXPECT_NEAR(lambert_w(-0.2, false).value(), -0.2591711018190737, 2e-16);
  EXPECT_NEAR(lambert_w(-0.2, true).value(), -2.5426413577735265, 1e-15);
  EXPECT_NEAR(lambert_w(-1e-300, true).value(), -697.32277629546016, 1e-12);
  EXPECT_NEAR(lambert_w(1e-300, false).value(), 1e-300, 1e-315);
  EXPECT_NEAR(lambert_w(1e308, false).value(), 702.64136203410681, 1e-12);
  // At the largest double the prescribed Halley step makes w exp(w) overflow,
  // so the prescribed algorithm ends with its failure text.
  EXPECT_EQ(lambert_w(1.7976931348623157e308, false).error(), "LambertW did not converge");
}

TEST(LambertW, InvertsXTimesExpX) {
  std::uint64_t s = 7;
  for (int i = 0; i < 20000; ++i) {
    const double u = static_cast<double>(next_random(s) >> 11) / 9007199254740992.0;
    // principal branch over [-1/e, 1e6], lower branch over [-1/e, 0)
    const double x0 = -0.36787944117144233 + u * u * 1e6;
    const auto w0 = lambert_w(x0, false);
    ASSERT_TRUE(w0.has_value()) << x0;
    // For negative x both branches satisfy w exp(w) = x, so the residual alone can't tell them
    // apart; the bounds at -1 here and below do.
    EXPECT_GE(*w0, -1.0);
    EXPECT_LE(std::fabs(*w0 * std::exp(*w0) - x0), 1e-12 * std::max(1.0, std::fabs(x0))) << x0;
    const double x1 = -0.36787944117144233 * (1.0 - u) - 1e-300;
    const auto w1 = lambert_w(x1, true);
    ASSERT_TRUE(w1.has_value()) << x1;
    EXPECT_LE(*w1, -1.0);
    EXPECT_LE(std::fabs(*w1 * std::exp(*w1) - x1), 1e-12 * std::max(1e-300, std::fabs(x1)) + 1e-15) << x1;
  }
}

}  // namespace
