// The constant-velocity filter's multiprecision run decides an output's
// double only where its running bound puts every value within the error on
// the same side of the midpoints: at every precision, a run that says it
// decided gives the doubles nearest the exact recursion on the given
// doubles (each written here from rational arithmetic), and a run that
// does not tells how many more bits would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "procedures/kalman/constant_velocity_wide.h"
#include "procedures/kalman/wide_outputs.h"

namespace time_series {
namespace {

struct ExactRun {
  std::string name;
  std::vector<double> x;
  double dt, q, r, p0, v0, var0;
  std::vector<double> exact;  // position, velocity, p11, p12, p22: each the exact value's nearest double
};

TEST(ConstantVelocityWide, ARunDecidesOnlyTheExactRecursionsDoubles) {
  std::vector<double> tiny(30);
  for (std::size_t i = 0; i < tiny.size(); ++i) tiny[i] = 1e-300 * (1.0 + 0.01 * static_cast<double>(i));
  tiny[2] = 1e150;
  tiny[5] = -1e150;
  std::vector<double> alternating;
  for (int i = 0; i < 41; ++i) alternating.push_back(i % 2 ? 1e12 + 7 : 1e12 - 7);
  for (const double outlier : {-9.99999999e+20, 1.000000001e+21, -9.99999999e+20, 1.000000001e+21})
    alternating.push_back(outlier);
  const std::vector<double> steps{1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5};
  std::vector<double> near_one;
  for (std::size_t t = 0; t < 10; ++t) near_one.push_back(steps[t % steps.size()]);
  const std::vector<ExactRun> runs = {
      {"documented", {1.1, 1.9, 3.2, 4.0, 4.8}, 1, 0.1, 1, 0, 1, 10,
       {4.896949573170698, 0.9385623391396838, 0.6153900119485676, 0.24430952913214316, 0.22449101495332208}},
      {"opposite outliers", tiny, 1e-6, 927.2184691013514, 1.6684864204385087e+68, 1.0000000000000554e-300, 1, 1,
       {-5.394110449063807e+71, -1.7980368169427442e+76, 1.0000000009, 3.000000041724831e-05, 1.0000000278165542}},
      {"alternating outliers", alternating, 1e-6, 0, 14.769808338525136, 0, 1, 1,
       {756637151579.6606, 135411388428066.2, 0.24711152327405914, 2.7683564992424667e-05, 0.9999999990878359}},
      {"far start", near_one, 1, 0, 1, 1e300, 0, 1e300,
       {1.5227272727272727, -0.03939393939393939, 0.34545454545454546, 0.05454545454545454, 0.012121212121212121}},
  };
  for (const ExactRun& run : runs) {
    SCOPED_TRACE(run.name);
    bool decided = false;
    for (long bits = 56; bits <= 1500; bits += 12) {
      const WideOutputs outputs = cv_filter_wide(run.x, run.dt, run.q, run.r, run.p0, run.v0, run.var0, 0.0, bits);
      if (!outputs.decided()) {
        EXPECT_GT(outputs.lacking_bits(), 0.0) << bits;
        continue;
      }
      decided = true;
      EXPECT_EQ(outputs.values(), run.exact) << bits;
    }
    EXPECT_TRUE(decided);
  }
}

}  // namespace
}  // namespace time_series
