// The multiprecision runs decide each output's double by a bound on its
// distance from the exact recursion on the given doubles, and, where they do
// not, tell how many more bits would. The exact values come from rational
// arithmetic on the given doubles (the logarithms in 80-digit decimals).
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "procedures/kalman/local_level_wide.h"
#include "procedures/kalman/plain_or_carried.h"
#include "procedures/kalman/wide_outputs.h"

namespace time_series {
namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();

// A power of two, signed: -1 and -53 for -2^-53.
struct Power {
  int sign;
  long exponent;
};

// One output, a double and powers of two added exactly, and a bound on its
// error: whether it is decided and the bits it lacks.
struct Judged {
  std::string name;
  double base;
  std::vector<Power> added;
  long double error;
  Written written;
  bool decided;
  double lacking;
};

// The bits a run lacks: log2 of the error over the distance to the nearest
// midpoint, rounded up, and two bits of room (as many as the run's where it
// lies on one); at either end of the double range, and for an output
// written to 12 digits.
TEST(WideOutputs, TellTheBitsARunLacksFromTheNearestMidpoint) {
  const std::vector<Judged> cases = {
      {"2^-80 past the midpoint above 1", 1.0, {{1, -53}, {1, -80}}, 0x1p-70L, Written::kDouble, false, 12},
      {"the same, negative", -1.0, {{-1, -53}, {-1, -80}}, 0x1p-70L, Written::kDouble, false, 12},
      {"2^-90 short of the midpoint below 1, where the spacing halves", 1.0, {{-1, -54}, {-1, -90}}, 0x1p-85L,
       Written::kDouble, false, 7},
      {"a ratio between powers of two rounds up", 1.0, {{-1, -54}, {-1, -90}}, 0x1.8p-89L, Written::kDouble, false,
       4},
      {"2^-1100 past the midpoint above 0", 0.0, {{1, -1075}, {1, -1100}}, 0x1p-1090L, Written::kDouble, false, 12},
      {"past the midpoint above the largest double", 0.0, {{1, 1024}, {-1, 970}, {1, 950}}, 0x1p960L,
       Written::kDouble, false, 12},
      {"short of it", 0.0, {{1, 1024}, {-1, 970}, {-1, 950}}, 0x1p955L, Written::kDouble, false, 7},
      {"on a midpoint: as many bits again", 1.0, {{1, -53}}, 0x1p-100L, Written::kDouble, false, 200},
      {"an error that is not finite", 1.0, {}, std::numeric_limits<long double>::infinity(), Written::kDouble, false,
       kInfinite},
      {"an error past the value itself: as many bits again", 0.0, {{1, -100}}, 0x1p-95L, Written::kDouble, false,
       202},
      {"or as many as bring it below the subnormals' spacing", 0.0, {{1, -1010}}, 0x1p-1000L, Written::kDouble, false,
       77},
      {"clear of the midpoints", 1.0, {{1, -60}}, 0x1p-100L, Written::kDouble, true, 0},
      {"on a midpoint whose doubles give the same 12 digits", 1.0, {{1, -53}}, 0x1p-100L, Written::kTwelveDigits,
       true, 0},
      {"across a 12-digit boundary: the double's distance counts", 0.5000000000005, {}, 0x1p-30L,
       Written::kTwelveDigits, false, 26},
  };
  for (const Judged& c : cases) {
    SCOPED_TRACE(c.name);
    WideReal v(c.base, 2200);
    for (const Power& p : c.added) v += WideReal(p.sign, 2).scaled(p.exponent);
    WideOutputs outputs(200);
    EXPECT_EQ(outputs.add(v, c.error, c.written), c.decided);
    EXPECT_EQ(outputs.decided(), c.decided);
    EXPECT_EQ(outputs.lacking_bits(), c.lacking);
  }
}

// A local-level run with one output near a midpoint (or a 12-digit
// boundary), and the double nearest that output's exact value.
struct NearMidpoint {
  std::string name;
  bool smooth;
  std::vector<double> x;
  double q, r, m0, p0;
  std::size_t output;
  Written written;
  double nearest;
  bool tie;   // the exact value on the midpoint
  long bits;  // a run too narrow to decide it
};

// From a run too narrow, each run as many bits wider as the last one lacked
// decides the output within a few runs, to the exact value's double (or 12
// digits); on a midpoint none does. Filter outputs: the estimates, the
// variance, the gain, the log-likelihood; smoother: the smoothed means, the
// first smoothed variance.
TEST(LocalLevelWide, TheBoundsDecideAnOutputNearAMidpointOnlyWhereTheyClearIt) {
  const double near_one = 1.0 + 0x1p-52;
  std::vector<double> ordinary;
  for (int t = 0; t < 300; ++t) ordinary.push_back((t % 7) * 0.25 - 0.5);
  const std::vector<NearMidpoint> cases = {
      // 1 + 2^-52 / (2 + 2^-40), 2^-94 of itself below 1 + 2^-53.
      {"an estimate", false, {near_one}, 0.0, 1.0 + 0x1p-40, 1.0, 1.0, 0, Written::kDouble, 1.0, false, 64},
      // 1 + 2^-53 exactly: the even double.
      {"an estimate on a midpoint", false, {near_one}, 0.0, 1.0, 1.0, 1.0, 0, Written::kDouble, 1.0, true, 128},
      // p0 / (1 + 2^-53 p0), 2^-104.4 of itself below 1 + 2^-53.
      {"the first smoothed variance", true, {0.0, 0.0}, 0.0, 0x1p54, 0.0, near_one, 2, Written::kDouble, 1.0, false,
       96},
      // -(log 2 pi + v^2) / 2 = -0.9189385332055 - 1.3e-29: the logarithms
      // in doubles cannot tell its digits, the wide ones can.
      {"a log-likelihood on a 12-digit boundary", false, {1.286280078109168e-06}, 0.0, 1.0, 0.0, 0.0, 3,
       Written::kTwelveDigits, -0x1.d67f1c864dbd0p-1, false, 40},
      // -469.42863133897020; the logarithms in doubles leave its double
      // undecided, not its digits.
      {"a log-likelihood over 300 terms", false, ordinary, 0.5, 2.0, 0.0, 5.0, 302, Written::kTwelveDigits,
       -469.4286313389702, false, 30},
  };
  for (const NearMidpoint& c : cases) {
    SCOPED_TRACE(c.name);
    const LocalLevelInputs in{c.x, c.q, c.r, c.m0, c.p0};
    std::vector<long> ladder{c.bits};
    for (;;) {
      const WideOutputs outputs = c.smooth ? local_level_smoother_wide(in, ladder.back())
                                           : local_level_filter_wide(in, ladder.back());
      const double lacking = outputs.lacking_bits();
      if (outputs.decided() || ladder.back() > 1024) {
        EXPECT_EQ(outputs.decided(), !c.tie) << "at " << ladder.back() << " bits";
        const double value = outputs.values().at(c.output);
        if (c.written == Written::kTwelveDigits) {
          EXPECT_TRUE(same_twelve_digits(value, c.nearest)) << value;
        } else {
          EXPECT_EQ(value, c.nearest);
        }
        break;
      }
      ASSERT_TRUE(std::isfinite(lacking) && lacking > 0.0) << lacking << " at " << ladder.back() << " bits";
      ladder.push_back(ladder.back() + static_cast<long>(lacking));
    }
    EXPECT_GT(ladder.size(), 1U);
    if (!c.tie) {
      EXPECT_LE(ladder.size(), 3U) << ladder.back();
    }
  }
}

// A run of few bits decides its outputs only where they are the exact
// recursion's doubles (a log-likelihood its 12 digits), as a run of 1,024
// bits gives them: over series, starts and variances drawn across the
// float range, where the runs' errors lie near the doubles' spacing and a
// bound that left out a term would decide some outputs wrongly.
TEST(LocalLevelWide, ARunOfFewBitsDecidesOnlyTheExactDoubles) {
  std::mt19937_64 draw(11);
  const auto pick = [&draw](const std::vector<double>& from) { return from[draw() % from.size()]; };
  std::normal_distribution<double> normal(0.0, 1.0);
  int decided = 0;
  for (int i = 0; i < 1000; ++i) {
    const int n = static_cast<int>(pick({1, 2, 5, 30, 200}));
    const double scale = pick({1.0, 1e-300, 1e150, 1e-10, 1e300});
    const double level = pick({0.0, 1e6, -3e11});
    std::vector<double> x;
    for (int t = 0; t < n; ++t)
      x.push_back(draw() % 17 == 0 ? pick({1e150, -1e150, 1e-300, 1e300, 0.0}) : level + scale * normal(draw));
    const LocalLevelInputs in{x,
                              pick({0.0, 5e-324, 1e-300, 1e-10, 0.1881155611005355, 1.0, 1e10, 1e300}),
                              pick({5e-324, 1e-300, 1e-10, 1.0, 2.0, 1e10, 1e300}),
                              pick({0.0, 1.0, 1e300, -1e150, level}),
                              pick({0.0, 1e-300, 1.0, 1e100, 1e300})};
    for (const bool smooth : {false, true}) {
      const auto run = [&](long bits) {
        return smooth ? local_level_smoother_wide(in, bits) : local_level_filter_wide(in, bits);
      };
      const WideOutputs exact = run(1024);
      if (!exact.decided()) continue;
      for (const long bits : {54L, 56L, 58L, 60L}) {
        const WideOutputs few = run(bits);
        if (!few.decided()) continue;
        ++decided;
        const std::vector<double>& got = few.values();
        const std::vector<double>& want = exact.values();
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
          const bool log_likelihood = !smooth && k + 1 == got.size();
          EXPECT_TRUE(log_likelihood ? same_twelve_digits(got[k], want[k]) : same_bits(got[k], want[k]))
              << "draw " << i << (smooth ? " smoothed" : " filtered") << " output " << k << " at " << bits
              << " bits: " << got[k] << ", exact " << want[k];
        }
      }
    }
  }
  EXPECT_GT(decided, 400);
}

}  // namespace
}  // namespace time_series
