// The ladder a recursion climbs until every output is trusted on its own
// value: it widens the multiprecision run as the bounds ask, answers on the
// data's scale only where the budget ends (never farther than the plain
// recursion), and refuses where a run would pass the budget with an output
// not even trusted there, or no precision can bound the error.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "pack/native_result.h"
#include "procedures/dispatcher.h"
#include "procedures/exponential_smoothing/holt.h"
#include "procedures/exponential_smoothing/simple.h"
#include "procedures/exponential_smoothing/updates.h"
#include "procedures/recursion_ladder.h"
#include "py/builtins.h"
#include "py/value.h"

namespace time_series {
namespace {

using namespace nuvo;

// A start 2e13 from a series at -2.9e16 under alpha 3.5e-17: the level moves
// by less than its last place each step, and the trend, which the compensated
// state cannot resolve under a level that large, needs the multiprecision
// run. The outputs are the exact recursion's (rational arithmetic), rounded.
TEST(RecursionLadder, AFarStartUnderATinyAlphaAnswersTheExactRecursion) {
  const PyValue x = make_float_list(std::vector<double>(10, -2.9e16));
  const PyResult r = holt_linear_trend(x, make_float(3.4784197185217e-17), make_float(0.5),
                                       make_float(-2.8979857792405844e16), make_float(-2.886227116771049),
                                       make_int(1));
  ASSERT_TRUE(r) << r.error().debug_text();
  const auto value = [&](const char* name) { return py_getitem(*r, make_str(name))->as_float(); };
  EXPECT_EQ(value("forecast"), -2.8979857792405876e16);
  EXPECT_EQ(value("level"), -2.897985779240587e16);
  EXPECT_EQ(value("trend"), -2.88973026937455);
  EXPECT_EQ(value("sse"), 4.057085267654358e27);
}

// Below the normal range an output keeps no more than its spacing there:
// each lies within one spacing of the exact recursion's value (rational
// arithmetic; here its nearest double), not lost to a second rounding as it
// is taken back from the frame (146 units for 145.48), nor to a tie; above
// the range's floor within 1e-12 of itself.
TEST(RecursionLadder, BelowTheNormalRangeEachOutputWithinASpacingOfItsExactValue) {
  const auto f = [](double v) { return make_float(v); };
  const auto floats = [](std::vector<double> v) { return make_float_list(v); };
  struct Case {
    const char* what;
    PyResult result;
    std::vector<std::pair<const char*, double>> expected;
  };
  const std::vector<Case> cases{
      {"simple smoothing at 145.48 units (146 taken back twice)",
       simple_exponential_smoothing(floats({1.0740794477985533e-308, 7.16e-322}), f(0.9999999999999998),
                                    f(3.669170049577e-311)),
       {{"forecast", 7.16e-322}}},
      {"a level 2^-1074 of a unit inside 27.5 units",
       holt_damped_trend(floats({-8.4e-323, -1.43e-322, -1.43e-322}), f(5e-324), f(1e-300), f(0.5), make_none(),
                         make_none(), make_int(1)),
       {{"level", -1.33e-322}, {"trend", -1e-323}, {"forecast", -1.4e-322}}},
      {"a trend 2^-2027 of a unit inside 1.5 units",
       holt_damped_trend(floats({7.7758627230646e-311, 6.5e-322, -1.334e-321}), f(5e-324), f(1e-300), f(0.25),
                         make_none(), f(4.74e-322), make_int(15)),
       {{"trend", 5e-324}}},
      {"ties at 28.5 units and below the normal range",
       holt_linear_trend(floats({-3.90298e-318, 1.453e-321, 2.0176205774438937e-308, -6.8e-322, 1.176e-321, -3.9e-322}),
                         f(0.5), f(1.0), make_none(), make_none(), make_int(2)),
       {{"level", -1.4e-322}, {"forecast", -1.008810288819577e-308}}},
      {"an update's forecast at 233503.5 units less 2^-979 of one",
       holt_update(f(2.306195e-318), f(6.4e-323), f(9.34e-322), f(0.5), f(1e-300), make_int(1)),
       {{"level", 1.153594e-318}, {"forecast", 1.15366e-318}}},
      {"a tie at 1.5 units, its frame on the level of one unit",
       holt_update(f(-5e-324), f(-5e-324), f(-5e-324), f(0.5), f(1e-300), make_int(15)),
       {{"level", -1e-323}, {"trend", -5e-324}, {"forecast", -8e-323}}},
      {"an update's tie at 4.5 units",
       exponential_smoothing_update(f(-1.5e-323), f(-3e-323), f(0.5)),
       {{"forecast", -2e-323}}},
      {"an update's forecast a hair past 16.5 units",
       exponential_smoothing_update(f(1.2e-322), f(-5e-324), f(0.3)),
       {{"forecast", 8.4e-323}}},
      {"a carried forecast at 3562619165311449.375 units",
       holt_update(f(1.7601731913145843e-308), f(-3.115677e-318), f(9.2e-322), f(2.7532116210030212e-06), f(0.125),
                   make_int(1)),
       {{"trend", -6.060777284e-315}, {"forecast", 1.7601677387960037e-308}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.result) << c.what << ": " << c.result.error().debug_text();
    for (const auto& [name, expected] : c.expected)
      EXPECT_LE(std::fabs(py_getitem(*c.result, make_str(name))->as_float() - expected),
                std::max(kSubnormalSpacing, kTrustedError * std::fabs(expected)))
          << c.what << ", " << name;
  }
}

// Trusted means within 1e-12 of the output itself (a plain sum of squares
// within the 1e-9 it promises), within half the spacing below the normal
// range; on the data's scale, also within 1e-12 of its last place (to the
// output's power). A bound that is not finite trusts nothing.
TEST(RecursionLadder, TrustedOnItsOwnValueOrOnTheDataScale) {
  struct Case {
    const char* what;
    BoundedOutput out;
    bool on_own_value, on_data_scale;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases{
      {"a level", {100.0, 1e-10, 1}, true, true},
      {"a trend below the level's last place", {1e-20, 1e-33, 1}, true, true},
      {"a trend lost to cancellation", {1.1e-5, 1.1e-4, 1}, false, false},
      {"a trend of 1e-30 known to the data's last place", {1e-30, 1e-30, 1}, false, true},
      {"a sum of squares within 1e-9", {1.0, 1e-10, 2, 1e-9}, true, true},
      {"an output of 0 with a bound", {0.0, 1e-33, 2}, false, true},
      {"a subnormal its bound rounds away", {1e-320, 0.0, 1}, true, true},
      {"a subnormal a spacing off", {1e-320, kSubnormalSpacing, 1}, false, true},
      {"an output past the float range", {inf, 1.0, 1}, false, false},
      {"an output past the float range with a bound past it too", {inf, inf, 1}, false, false},
      {"a bound not finite", {1.0, std::nan(""), 1}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(own_value_lacking(std::span(&c.out, 1)) <= 0.0, c.on_own_value) << c.what;
    EXPECT_EQ(data_scale_lacking(std::span(&c.out, 1), 1e6) <= 0.0, c.on_data_scale) << c.what;
  }
}

// A stand-in run whose one output's bound is met from `trusted_at` bits on.
struct StandInRun {
  std::array<BoundedOutput, 1> outputs;
  Route route = Route::kWide;
  LadderStop stopped = LadderStop::kPrecision;
};

StandInRun run_at(long bits, long trusted_at) {
  const long missing = std::max(trusted_at - bits, -1L);
  return {{BoundedOutput{1.0, std::ldexp(kTrustedError, static_cast<int>(missing)), 1}}};
}

TEST(RecursionLadder, WidensUntilTrustedAndRefusesPastTheTimeBudget) {
  struct Case {
    const char* what;
    std::int64_t values;
    long trusted_at;       // bits; 0 for a bound that is never finite
    std::string expected;  // the bits of the answering run, or the refusal
    std::size_t wide_runs;
  };
  const std::vector<Case> cases{
      {"a short series, widened once", 10, 300, "300", 1},
      {"a long series within the budget", 1'000'000, 1000, "1000", 1},
      {"a long series past it", 24'500'000, 204,
       "the series has 24500000 values; with a working precision of 220 bits this computation accepts at most "
       "21777777, as more would take more than about half a minute",
       0},
      {"a bound never finite, after one wide run", 10, 0, "the values are too large", 1},
  };
  for (const Case& c : cases) {
    std::vector<long> widened;
    const auto run = [&](long bits) {
      return c.trusted_at == 0 ? StandInRun{{BoundedOutput{1.0, std::numeric_limits<double>::infinity(), 1}}}
                               : run_at(bits, c.trusted_at);
    };
    StandInRun pair = run(kPairBits);
    pair.route = Route::kPair;
    const auto result = run_ladder<StandInRun>({c.values, "the series", "the values are too large", 1.0}, std::nullopt,
                                               [&] { return pair; },
                                               [&](long bits) {
                                                 widened.push_back(bits);
                                                 return run(bits);
                                               });
    EXPECT_EQ(widened.size(), c.wide_runs) << c.what;
    if (!result) {
      EXPECT_EQ(result.error().message, c.expected) << c.what;
      continue;
    }
    ASSERT_FALSE(widened.empty()) << c.what;
    EXPECT_GE(widened.back(), std::stol(c.expected)) << c.what;
    EXPECT_LE(own_value_lacking(result->outputs), 0.0) << c.what;
  }
}

// The wide runs of a climb count together against the work: a run the
// budget holds alone is refused after the one before it, naming the count
// whose climb answers.
TEST(RecursionLadder, AClimbsWideRunsCountTogether) {
  struct Case {
    std::int64_t values;
    std::string refusal;  // empty where the run at 440 bits answers
  };
  for (const Case& c :
       {Case{12'250'000, "the series has 12250000 values; with a working precision of 440 bits this computation "
                         "accepts at most 10453333, as more would take more than about half a minute"},
        Case{10'453'333, ""}}) {
    // The pair lacks 100 bits, the run at 220 100 more; the one at twice
    // its bits none.
    const std::vector<int> lacking{100, 100, -1};
    std::vector<long> widened;
    const auto run = [&] {
      return StandInRun{{BoundedOutput{1.0, std::ldexp(kTrustedError, lacking.at(widened.size())), 1}}};
    };
    const auto result = run_ladder<StandInRun>({c.values, "the series", "too large", 1.0}, std::nullopt,
                                               [&] { return StandInRun{run().outputs, Route::kPair}; },
                                               [&](long bits) {
                                                 widened.push_back(bits);
                                                 return run();
                                               });
    if (!c.refusal.empty()) {
      ASSERT_FALSE(result) << c.values;
      EXPECT_EQ(result.error().message, c.refusal);
      EXPECT_EQ(widened, std::vector<long>{220});
      continue;
    }
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(widened, (std::vector<long>{220, 440}));
    EXPECT_LE(own_value_lacking(result->outputs), 0.0);
  }
}

// An output of 0 whose bound shrinks with the bits climbs to where it lies
// within half a spacing; one whose bound stays (a cancellation no run
// resolves) climbs to kUnboundedBits and is answered there on the data's
// scale: the plain recursion's value where it lies within twice that bound
// of the last run's, else the last run's, never farther than the plain one;
// loose, within the last run's bound beyond their distance, and said so.
TEST(RecursionLadder, AnOutputOfZeroClimbsAndSettlesNoFartherThanThePlainRecursion) {
  const auto zero_at = [](long bits) { return StandInRun{{BoundedOutput{0.0, std::ldexp(1.0, -static_cast<int>(bits)), 1}}}; };
  std::vector<long> widened;
  const auto shrinking = run_ladder<StandInRun>({10, "the series", "too large", 1.0}, std::nullopt,
                                                [&] { return StandInRun{zero_at(kPairBits).outputs, Route::kPair}; },
                                                [&](long bits) {
                                                  widened.push_back(bits);
                                                  return zero_at(bits);
                                                });
  ASSERT_TRUE(shrinking);
  EXPECT_EQ(widened.size(), 1u);
  EXPECT_EQ(shrinking->outputs[0].value, 0.0);
  EXPECT_TRUE(loose_outputs(shrinking->outputs, {"level"}).empty());

  struct Case {
    double plain, expected, bound;
  };
  for (const Case c : {Case{1e-17, 0.0, 1e-300}, Case{1e-300, 1e-300, 2e-300}}) {
    const StandInRun plain{{BoundedOutput{c.plain, 1e-16, 1}}, Route::kPlain};
    const auto kept = [](Route route) { return StandInRun{{BoundedOutput{0.0, 1e-300, 1}}, route}; };
    widened.clear();
    const auto settled = run_ladder<StandInRun>({10, "the series", "too large", 1.0}, plain,
                                                [&] { return kept(Route::kPair); },
                                                [&](long bits) {
                                                  widened.push_back(bits);
                                                  return kept(Route::kWide);
                                                });
    ASSERT_TRUE(settled) << settled.error().message;
    EXPECT_EQ(widened.back(), kUnboundedBits);
    EXPECT_EQ(settled->outputs[0].value, c.expected) << c.plain;
    const std::vector<LooseOutput> loose = loose_outputs(settled->outputs, {"level"});
    ASSERT_EQ(loose.size(), 1u) << c.plain;
    EXPECT_NEAR(loose[0].bound, c.bound, 1e-303) << c.plain;
    EXPECT_EQ(settled->stopped, LadderStop::kPrecision) << c.plain;
  }
}

// A long request whose level cancels far below the series climbs to its
// exact value within the work: 13,000,000 values of 1e-300 with 1e153 and
// -5e152 fourth and third from the end, which cancel exactly in the level
// under alpha 0.5. Only a run of some 1,500 bits holds the forecast, 13/16
// of 1e-300 (8.125e-301 by fractions), and it stands with the procedure's
// assumptions alone. (The runs that settle on the work are held by the
// stand-ins above.)
TEST(RecursionLadder, ALongRequestClimbsToItsExactValueWithinTheWork) {
  std::vector<double> x(13'000'000, 1e-300);
  x[x.size() - 4] = 1e153;
  x[x.size() - 3] = -5e152;
  const NativeResult result =
      run_native(*native_table().find("simple_exponential_smoothing"),
                 {{"x", NativeInput::vector(std::move(x))}, {"alpha", NativeInput::number(0.5)}});
  const auto* solved = std::get_if<Solved>(&result);
  ASSERT_NE(solved, nullptr);
  EXPECT_TRUE(solved->assumptions.empty());
  const auto forecast = std::ranges::find(solved->outputs, "forecast", &NativeOutput::name);
  ASSERT_NE(forecast, solved->outputs.end());
  EXPECT_EQ(forecast->value.number_as_double(), 8.125e-301);
}

// A run settled with an output trusted only on the data's scale records
// why: at kUnboundedBits the precision, before it the work a wider run
// would pass. Its output, 1e-30 within 1e-30, never gains a bit.
TEST(RecursionLadder, ASettledRunRecordsWhyTheClimbStopped) {
  struct Case {
    std::int64_t values;
    long last_bits;
    LadderStop stopped;
  };
  for (const Case c : {Case{10, kUnboundedBits, LadderStop::kPrecision}, Case{12'250'000, 159, LadderStop::kWork}}) {
    const StandInRun noise{{BoundedOutput{1e-30, 1e-30, 1}}};
    std::vector<long> widened;
    const auto settled = run_ladder<StandInRun>({c.values, "the series", "too large", 1.0}, std::nullopt,
                                                [&] { return StandInRun{noise.outputs, Route::kPair}; },
                                                [&](long bits) {
                                                  widened.push_back(bits);
                                                  return noise;
                                                });
    ASSERT_TRUE(settled) << settled.error().message;
    EXPECT_EQ(widened.back(), c.last_bits) << c.values;
    EXPECT_EQ(settled->stopped, c.stopped) << c.values;
  }
}

// The sentence of the outputs a climb leaves loose, in the card's names:
// why it stopped; those of the series' unit within 1e-12 of its largest
// magnitude in one clause, to that; each other to the power of ten at or
// above its bound; those of no finite bound last.
TEST(RecursionLadder, TheSentenceOfTheLooseOutputs) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<LooseOutput> loose;
    LadderStop stop;
    std::string expected;
    double scale = 1e150;
    std::string_view scale_of = "the series";
  };
  const std::string work = "as 12 significant digits would take longer than a request may, ";
  const std::string precision = "as 12 significant digits would take more than the program's most precision (4,096 "
                                "bits), ";
  const std::vector<Case> cases{
      {{}, LadderStop::kWork, ""},
      {{{"the forecast", 9e137, 1}},
       LadderStop::kWork,
       work + "the forecast can be trusted only to within 1e+138, 1e-12 times the largest magnitude of the series "
              "(1e+150)"},
      {{{"the filtered estimates", 5e137, 1}, {"the final estimate", 2e137, 1}, {"the log-likelihood", 2e-5, 0}},
       LadderStop::kWork,
       work + "the filtered estimates and the final estimate can be trusted only to within 1e+138, 1e-12 times the "
              "largest magnitude of the series (1e+150), and the log-likelihood only to within 0.0001"},
      // A bound ten times or more below the data's 1e-12 says more than it.
      {{{"the filtered estimates", 1e72, 1}, {"the final estimate", 9e136, 1}},
       LadderStop::kWork,
       work + "the filtered estimates can be trusted only to within 1e+72, and the final estimate only to within "
              "1e+137"},
      {{{"the smoothed estimates", 1.6e296, 1}, {"the smoothed estimate at time 1", 1e-300, 1}},
       LadderStop::kPrecision,
       precision + "the smoothed estimates can be trusted only to within 1.7e+296, 1e-12 times the largest magnitude "
                   "of the measurements (1.7e+308), and the smoothed estimate at time 1 only to within 1e-300",
       1.7e308, "the measurements"},
      {{{"the level", 2e138, 1}}, LadderStop::kPrecision, precision + "the level can be trusted only to within 1e+139"},
      {{{"the final position variance", 7.4e-324, 2},
        {"the final position-velocity covariance", 1e-5, 0},
        {"the final velocity variance", inf, 0}},
       LadderStop::kPrecision,
       precision + "the final position variance can be trusted only to within 1e-323, the final position-velocity "
                   "covariance only to within 1e-05, and no bound is known for the final velocity variance"},
      {{{"the final velocity variance", inf, 0}, {"the final gain", inf, 0}, {"the final variance", inf, 2}},
       LadderStop::kPrecision,
       precision + "no bound is known for the final velocity variance, the final gain and the final variance"},
      {{{"the sum of squared one-step errors", 1.5e308, 2}},
       LadderStop::kWork,
       work + "the sum of squared one-step errors can be trusted only to within 1e+309"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(loose_outputs_sentence(c.loose, c.stop, c.scale, c.scale_of), c.expected) << c.expected;
}

}  // namespace
}  // namespace time_series
