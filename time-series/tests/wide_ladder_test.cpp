// The multiprecision ladder every smoothing and Kalman recursion climbs:
// each run at as many more bits as the last one's bound lacked, one work
// budget for a climb's runs together weighed by the recursion's step (and
// the memory of a run that keeps its steps), and what a bound that is
// never finite comes to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <expected>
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
    StepCost step;
    std::vector<double> lacking;  // what each run lacks, the first run's (at 104 bits) first
    std::vector<long> bits;       // the runs after the first
    std::string refusal;          // empty where the last run answers
    int kept_numbers = 0;         // a run that keeps its steps, and the bytes held beside them
    double held_bytes = 0.0;
    LadderStop stopped = LadderStop::kPrecision;  // where the last run lacks bits
    long lost_bits = 0;                           // the bits that hold an output lost to cancellation
  };
  const std::string minute = ", as more would take more than about half a minute";
  const std::vector<Case> cases{
      {"a run lacking 100 bits, then none", 10, kSmoothingStep, {100.0, 0.0}, {220}, ""},
      {"at least 32 bits more a run", 10, kSmoothingStep, {1.0, 0.0}, {136}, ""},
      {"a bound turned unbounded gets one run at 4,096 bits", 10, kSmoothingStep, {40.0, kNever, 0.0}, {160, 4096}, ""},
      {"unbounded there too: that run answers", 10, kSmoothingStep, {kNever, kNever}, {4096}, ""},
      {"doubles to decide: a run at 4,096 bits answers", 10, kSmoothingStep, {3000.0, 500.0, 700.0, 100.0},
       {3120, 3636, 4096}, ""},
      {"doubles to decide: a tie answers where a wider run would pass the work", 9'800'000, kSmoothingStep,
       {200.0, 300.0}, {320}, "", 0, 0.0, LadderStop::kWork},
      {"unless the run has fewer than 256 bits", 9'800'000, kSmoothingStep, {100.0, 400.0}, {220},
       "the series has 9800000 values; with a working precision of 636 bits this computation accepts at most "
       "7000000" + minute},
      {"a heavier step takes fewer values", 3'430'000, {0.0, 5.0, false}, {100.0, 0.0}, {},
       "the series has 3430000 values; with a working precision of 220 bits this computation accepts at most "
       "2240000" + minute},
      {"a run that keeps its steps is held to the memory", 3'300'000, {0.0, 1.75, true}, {24.0, 0.0}, {},
       "the series has 3300000 values; with a working precision of 144 bits this computation accepts at most "
       "3236761, as more would need over 1 GB of memory",
       2, 167.0},
      {"a step that divides grows once more with the bits", 980'000, {0.0, 2.5, true}, {3000.0, 0.0}, {},
       "the series has 980000 values; with a working precision of 3120 bits this computation accepts at most "
       "853768" + minute},
      // The local-level filter on outliers of 1e150 among values near
      // 1e-300: its runs at 128 and 272 bits cost nearly alike, and twice
      // over (the self-check) took 42 s at 7.5 M values.
      {"narrower runs count: a climb by few bits passes the work with its runs together", 9'187'500,
       kLocalLevelFilterStep, {152.0, 0.0}, {},
       "the series has 9187500 values; with a working precision of 272 bits this computation accepts at most "
       "5142754" + minute},
      {"an output lost to cancellation (lacking as many bits again) takes the bits that hold it", 10,
       kSmoothingStep, {104.0, 0.0}, {1500}, "", 0, 0.0, LadderStop::kPrecision, 1500},
      {"unless their run would pass the work: the climb doubles", 8'000'000, kSmoothingStep, {104.0, 0.0}, {224}, "",
       0, 0.0, LadderStop::kPrecision, 4000},
      {"and the count it names climbs the same runs", 5'142'754, kLocalLevelFilterStep, {152.0, 0.0}, {272}, ""},
      // Where even the first run would pass the work, the runs over the
      // series' start name the count.
      {"a first run past the work: the count a climb over the start keeps within", 30'000'000, kSmoothingStep,
       {100.0, 0.0}, {220},
       "the series has 30000000 values; with a working precision of 220 bits this computation accepts at most "
       "11200000" + minute},
      {"and that count climbs the same runs", 11'200'000, kSmoothingStep, {100.0, 0.0}, {220}, ""},
  };
  for (const Case& c : cases) {
    std::vector<long> runs;
    std::size_t judged = 0;
    const auto result = climb(
        {c.values, c.step, "the series", c.kept_numbers, c.held_bytes, c.lost_bits}, 104,
        [&](long bits, std::size_t) {
          runs.push_back(bits);
          return WideRun{{}, 0.0, bits};
        },
        [&](const WideRun&) { return c.lacking.at(judged++); });
    ASSERT_EQ(runs.front(), 104) << c.what;
    EXPECT_EQ(std::vector(runs.begin() + 1, runs.end()), c.bits) << c.what;
    if (c.refusal.empty()) {
      ASSERT_TRUE(result.has_value()) << c.what;
      EXPECT_EQ(result->bits, c.bits.back()) << c.what;
      if (c.lacking.back() > 0.0) {
        EXPECT_EQ(result->stopped, c.stopped) << c.what;
      }
    } else {
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error().message, c.refusal) << c.what;
    }
  }
}

// A refusal names the most values its check accepts at those bits after
// those runs: they pass, and one more is refused naming them. Bits within
// one limb of 64 cost alike: a climb whose bits move by one between n and
// n + 1 values (the pair lacking a bit less over fewer) names one count.
TEST(WideLadder, ARefusalNamesTheMostValuesItsCheckAccepts) {
  const auto named = [](const std::expected<void, nuvo::PyError>& refused) {
    const std::string& message = refused.error().message;
    return std::stoll(message.substr(message.find("at most ") + 8));
  };
  for (const StepCost& step :
       {kSmoothingStep, kHoltStep, kLocalLevelFilterStep, kLocalLevelSmootherStep, kConstantVelocityStep}) {
    for (const double spent : {0.0, step_work(step, 128)}) {
      for (long bits = 104; bits <= kUnboundedBits; ++bits) {
        WideLadder ladder{13'421'772, step, "the series"};
        const auto refused = check_wide_work(ladder, spent, bits);
        if (refused) continue;
        const std::int64_t most = named(refused);
        ladder.values = most;
        EXPECT_TRUE(check_wide_work(ladder, spent, bits)) << bits;
        ladder.values = most + 1;
        const auto one_more = check_wide_work(ladder, spent, bits);
        ASSERT_FALSE(one_more) << bits;
        EXPECT_EQ(named(one_more), most) << bits;
        ladder.values = 13'421'772;
        EXPECT_EQ(named(check_wide_work(ladder, spent, (bits + 63) / 64 * 64)), most) << bits;
      }
    }
  }
}

}  // namespace
}  // namespace time_series
