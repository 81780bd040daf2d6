// The Kalman filters' multiprecision runs trust each output on its own
// value by a bound on its distance from the exact recursion on the given
// doubles, and, where they do not, tell how many more bits would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "procedures/kalman/local_level_wide.h"
#include "procedures/recursion_ladder.h"

namespace time_series {
namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();

// A power of two, signed: -1 and -53 for -2^-53.
struct Power {
  int sign;
  long exponent;
};

// One output, a double and powers of two added exactly, and a bound on its
// error: the bits a run of 200 lacks to trust it on its own value.
struct Judged {
  std::string name;
  double base;
  std::vector<Power> added;
  long double error;
  double lacking;
};

// An output stands within 1e-12 of its own value (below the normal range,
// within half the spacing there); one its bound leaves no digit of asks for
// as many bits again; one whose bound is not finite, for all of them. One
// that lacks any is loose, within its bound.
TEST(WideRun, TellTheBitsARunLacksAgainstTheOutputsOwnValue) {
  const std::vector<Judged> cases = {
      {"within 1e-12 of its value", 1.0, {{1, -60}}, 0x1p-41L, -1.0},
      {"some ten bits past it", 1.0, {}, 0x1p-30L, std::log2(0x1p-30 / 1e-12)},
      {"below the normal range, the nearest double by its bound", 0.0, {{1, -1074}, {1, -1080}}, 0x1p-1078L, -1.0},
      {"on the midpoint between two subnormals: as many bits again", 0.0, {{1, -1075}}, 0x1p-1200L, 200.0},
      {"an error past the value itself: as many bits again", 0.0, {{1, -100}}, 0x1p-95L, 200.0},
      {"an error that is not finite", 1.0, {}, std::numeric_limits<long double>::infinity(), kInfinite},
  };
  for (const Judged& c : cases) {
    SCOPED_TRACE(c.name);
    WideReal v(c.base, 2200);
    for (const Power& p : c.added) v += WideReal(p.sign, 2).scaled(p.exponent);
    WideRun outputs{{}, -kInfinite, 200};
    outputs.add("out", 1, v, c.error);
    ASSERT_EQ(outputs.loose.size(), c.lacking > 0.0 ? 1u : 0u);
    if (c.lacking > 0.0) {
      EXPECT_GE(outputs.loose[0].bound, c.error);
    }
    if (c.lacking <= 0.0) {
      EXPECT_LE(outputs.lacking, 0.0);
    } else if (std::isinf(c.lacking)) {
      EXPECT_EQ(outputs.lacking, c.lacking);
    } else {
      EXPECT_NEAR(outputs.lacking, c.lacking, 1e-9);
    }
  }
}

// Whether a double `got` answers for the exact `want` as the ladder trusts
// an output: within 1e-12 of it (the log-likelihood, written to 12 digits,
// within its tenth), with a spacing of the doubles below the normal range
// for the rounding there.
bool within_trust(double got, double want, double tolerance) {
  return std::fabs(got - want) <= tolerance * std::fabs(want) + std::numeric_limits<double>::denorm_min();
}

// A run of few bits is trusted only where each output lies within 1e-12 of
// the exact recursion's value (a run of 1,024 bits gives it), and each mean
// no farther from it than the recursion as written in doubles: over series,
// starts and variances drawn across the float range, where the runs' errors
// lie near the tolerance and a bound that left out a term would trust some
// outputs wrongly.
TEST(LocalLevelWide, ARunItsBoundsTrustIsWithinTheToleranceAndNoFartherThanThePlainRecursion) {
  std::mt19937_64 draw(11);
  const auto pick = [&draw](const std::vector<double>& from) { return from[draw() % from.size()]; };
  std::normal_distribution<double> normal(0.0, 1.0);
  int trusted = 0;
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
      const WideRun exact = run(1024);
      if (exact.lacking > 0.0) continue;
      const std::vector<double> plain = smooth ? local_level_recursion_smoothed(in) : local_level_recursion(in).means;
      for (const long bits : {54L, 56L, 58L, 60L}) {
        const WideRun few = run(bits);
        if (few.lacking > 0.0) continue;
        ++trusted;
        ASSERT_EQ(few.values.size(), exact.values.size());
        for (std::size_t k = 0; k < few.values.size(); ++k) {
          const std::string what = "draw " + std::to_string(i) + (smooth ? " smoothed" : " filtered") + " output " +
                                   std::to_string(k) + " at " + std::to_string(bits) + " bits";
          const double got = few.values[k];
          const double want = exact.values[k];
          // The log-likelihood, the filter's last output, within its tenth.
          const bool log_likelihood = !smooth && k + 1 == few.values.size();
          EXPECT_TRUE(within_trust(got, want, log_likelihood ? 1e-13 : 1e-12)) << what << ": " << got << ", exact "
                                                                                 << want;
          if (k < plain.size() && std::isfinite(plain[k])) {
            EXPECT_LE(std::fabs(got - want), std::fabs(plain[k] - want))
                << what << ": " << got << ", exact " << want << ", plain " << plain[k];
          }
        }
      }
    }
  }
  EXPECT_GT(trusted, 400);
}

}  // namespace
}  // namespace time_series
