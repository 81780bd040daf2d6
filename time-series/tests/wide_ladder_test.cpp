// The multiprecision ladder every smoothing and Kalman recursion climbs:
// each run at as many more bits as the last one's bound lacked, one work
// budget weighed by the recursion's step (and the memory of a run that
// keeps its steps), and what a bound that is never finite comes to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "procedures/recursion_ladder.h"

namespace time_series {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

TEST(WideLadder, ClimbsByTheBitsLackingWithinOneBudget) {
  struct Case {
    const char* what;
    std::int64_t values;
    double weight;
    bool divides;
    std::vector<double> lacking;  // what each run lacks, the first run's (at 104 bits) first
    std::vector<long> bits;       // the runs after the first
    std::string refusal;          // empty where the last run answers
    int kept_numbers = 0;         // a run that keeps its steps, and the bytes held beside them
    double held_bytes = 0.0;
  };
  const std::vector<Case> cases{
      {"a run lacking 100 bits, then none", 10, 1.0, false, {100.0, 0.0}, {220}, ""},
      {"at least 32 bits more a run", 10, 1.0, false, {1.0, 0.0}, {136}, ""},
      {"a bound turned unbounded gets one run at 4,096 bits", 10, 1.0, false, {40.0, kNever, 0.0}, {160, 4096}, ""},
      {"unbounded there too: that run answers", 10, 1.0, false, {kNever, kNever}, {4096}, ""},
      {"doubles to decide: a run at 4,096 bits answers", 10, 1.0, false, {3000.0, 500.0, 700.0, 100.0},
       {3120, 3636, 4096}, ""},
      {"doubles to decide: a tie answers where a wider run would pass the work", 12'000'000, 1.0, false,
       {200.0, 300.0}, {320}, ""},
      {"unless the run has fewer than 256 bits", 12'000'000, 1.0, false, {100.0, 400.0}, {220},
       "the series has 12000000 values; with a working precision of 636 bits this computation accepts at most "
       "11445603, as more would take more than about half a minute"},
      {"a heavier step takes fewer values", 2'800'000, 5.0, false, {100.0, 0.0}, {},
       "the series has 2800000 values; with a working precision of 220 bits this computation accepts at most "
       "2708994, as more would take more than about half a minute"},
      {"a run that keeps its steps is held to the memory", 3'300'000, 1.75, true, {24.0, 0.0}, {},
       "the series has 3300000 values; with a working precision of 144 bits this computation accepts at most "
       "3236761, as more would need over 1 GB of memory",
       2, 167.0},
      {"a step that divides grows once more with the bits", 600'000, 2.5, true, {3000.0, 0.0}, {},
       "the series has 600000 values; with a working precision of 3120 bits this computation accepts at most "
       "587541, as more would take more than about half a minute"},
  };
  for (const Case& c : cases) {
    std::vector<long> runs;
    std::size_t judged = 0;
    const auto result = climb(
        {c.values, c.weight, c.divides, "the series", c.kept_numbers, c.held_bytes}, 104,
        [&](long bits) {
          runs.push_back(bits);
          return bits;
        },
        [&](long) { return c.lacking.at(judged++); });
    ASSERT_EQ(runs.front(), 104) << c.what;
    EXPECT_EQ(std::vector(runs.begin() + 1, runs.end()), c.bits) << c.what;
    if (c.refusal.empty()) {
      ASSERT_TRUE(result.has_value()) << c.what;
      EXPECT_EQ(*result, c.bits.back()) << c.what;
    } else {
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error().message, c.refusal) << c.what;
    }
  }
}

}  // namespace
}  // namespace time_series
