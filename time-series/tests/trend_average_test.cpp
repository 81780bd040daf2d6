// The trend, moving-average, test and growth procedures: their worked
// examples and refusals through the solving front, the bodies alone where the
// front refuses first, the documented questions, agreement bit for bit and
// step for step with a CPython transcription (tools/golden_trends.py), and
// spot checks against scipy.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "procedure_test_support.h"
#include "procedures/memory_bound.h"
#include "procedures/trends_and_averages/stable_median.h"
#include "unit_and_level_support.h"

namespace time_series {
namespace {

using namespace testing;

// A window of k values gives n - k + 1 averages: five values with k = 3 give 12, 13, 14. The
// weighted average gives weights 1 to k from oldest to newest and divides by k (k + 1) / 2, so 10,
// 12, 14 gives (10 + 24 + 42) / 6 = 12.67. The centred average of even order spans k + 1 values
// with half weight on both ends: 12, 15, 14, 18, 20 gives (6 + 15 + 14 + 18 + 10) / 4 = 15.75.
TEST(MovingAverages, WorkedExamplesThroughTheFront) {
  // The rows walk the edges of k: k = 1 returns the series itself, k = n gives a single average
  // and k > n is refused. A centred window of 4 needs five values, so 1, 2, 3, 4 is too short
  // while 1 to 5 gives one average. first_index counts from 1 and names the period under the first
  // average: 3 for k = 4, 2 for k = 3 and also for k = 2.
  const std::vector<FrontCase> cases = {
      {"simple_moving_average", R"({"x": "10, 12, 14, 13, 15", "k": 3})",
       R"(SOLVED [["sma",[12.0,13.0,14.0],""],["last",14.0,""],["count",3,""]])"},
      {"simple_moving_average", R"({"x": "5, 7, 6, 8, 9, 10", "k": 4})",
       R"(SOLVED [["sma",[6.5,7.5,8.25],""],["last",8.25,""],["count",3,""]])"},
      {"simple_moving_average", R"({"x": "4, 8, 6", "k": 3})",
       R"(SOLVED [["sma",[6.0],""],["last",6.0,""],["count",1,""]])"},
      {"simple_moving_average", R"({"x": "5, 7, 6", "k": 1})",
       R"(SOLVED [["sma",[5.0,7.0,6.0],""],["last",6.0,""],["count",3,""]])"},
      {"simple_moving_average", R"({"x": "1, 2, 3", "k": 6})",
       R"(INVALID_INPUT Simple moving average: the window k must not exceed the number of values.)"},
      {"linearly_weighted_moving_average", R"({"x": "10, 12, 14, 13, 15", "k": 3})",
       R"(SOLVED [["lwma",[12.666666666666666,13.166666666666666,14.166666666666666],""],["last",14.166666666666666,""]])"},
      {"linearly_weighted_moving_average", R"({"x": "20, 22, 21, 25", "k": 4})",
       R"(SOLVED [["lwma",[22.7],""],["last",22.7,""]])"},
      {"linearly_weighted_moving_average", R"({"x": "20, 22, 21, 25", "k": 1})",
       R"(SOLVED [["lwma",[20.0,22.0,21.0,25.0],""],["last",25.0,""]])"},
      {"linearly_weighted_moving_average", R"({"x": "20, 22, 21, 25", "k": 5})",
       R"(INVALID_INPUT Linearly weighted moving average: the window k must not exceed the number of values.)"},
      {"centred_moving_average", R"({"x": "12, 15, 14, 18, 20, 19, 23, 25", "k": 4})",
       R"(SOLVED [["cma",[15.75,17.25,18.875,20.875],""],["first_index",3,""],["first",15.75,""]])"},
      {"centred_moving_average", R"({"x": "5, 8, 6, 9, 7", "k": 3})",
       R"(SOLVED [["cma",[6.333333333333333,7.666666666666667,7.333333333333333],""],["first_index",2,""],["first",6.333333333333333,""]])"},
      {"centred_moving_average", R"({"x": "1, 2, 3, 4", "k": 4})",
       R"(INVALID_INPUT Centred moving average: the series is too short for a centred moving average of this length.)"},
      {"centred_moving_average", R"({"x": "1, 2, 3, 4, 5", "k": 4.0})",
       R"(SOLVED [["cma",[3.0],""],["first_index",3,""],["first",3.0,""]])"},
      {"centred_moving_average", R"({"x": "1, 2, 3", "k": 2})",
       R"(SOLVED [["cma",[2.0],""],["first_index",2,""],["first",2.0,""]])"},
      {"centred_moving_average", R"({"x": "1, 2, 3", "k": 3})",
       R"(SOLVED [["cma",[2.0],""],["first_index",2,""],["first",2.0,""]])"},
  };
  expect_answers(cases);
}

// These call the bodies on Python values directly, so the bodies' own argument checks must answer.
// A bool is not taken as a whole number although Python counts it as an int, and a string inside
// the series is refused with the same sentence as a NaN.
TEST(MovingAverages, RefusalsTheFrontLetsNoInputReach) {
  // An empty series gets no sentence of its own here: its length 0 is below k = 2, so the window
  // rule answers. The centred average says instead that the series is too short, as its even
  // orders need one value more than k.
  expect_refusals({
      {"simple_moving_average", {make_list({}), make_int(2)}, "the window k must not exceed the number of values"},
      {"simple_moving_average", {floats({1, 2, 3}), make_bool(true)}, "the window k must be a whole number"},
      {"simple_moving_average", {floats({1, kNaN}), make_int(1)}, "the series must contain finite numbers only"},
      {"linearly_weighted_moving_average", {floats({1, 2}), make_int(0)}, "the window k must be at least 1"},
      {"linearly_weighted_moving_average", {make_list({make_float(1), make_str("2")}), make_int(1)},
       "the series must contain finite numbers only"},
      {"centred_moving_average", {floats({1, 2}), make_int(3)},
       "the series is too short for a centred moving average of this length"},
      {"centred_moving_average", {floats({1, 2, 3}), make_int(1)}, "the window k must be at least 2"},
      {"centred_moving_average", {floats({1, 2, 3, 4, 5}), make_float(4.5)}, "the window k must be a whole number"},
  });
  // A whole float window counts as its int.
  EXPECT_EQ(py_repr(*call_body("centred_moving_average", {floats({1, 2, 3, 4, 5}), make_float(4.0)})),
            "{'cma': [3.0], 'first_index': 3, 'first': 3.0}");
}

TEST(TrendForecasts, WorkedExamplesThroughTheFront) {
  // A constant series is refused by the linear trend, whose r_squared would divide by a total
  // variation of zero, but the quadratic trend reports no such ratio and answers with b0 = 4. The
  // horizon is tried on both sides of its limit: 10000 solves and 10001 is refused. The
  // exponential fit works on logarithms, so a zero is refused just as a negative value is.
  const std::vector<FrontCase> cases = {
      {"linear_trend_forecast", R"({"x": "12, 15, 17, 20, 22, 25", "h": 2})",
       R"(SOLVED [["slope",2.5428571428571445,""],["intercept",9.599999999999989,""],["forecast",29.942857142857143,""],["r_squared",0.996979232221523,""]])"},
      {"linear_trend_forecast", R"({"x": "2, 4, 6, 8", "h": 1})",
       R"(SOLVED [["slope",2.0,""],["intercept",0.0,""],["forecast",10.0,""],["r_squared",1.0,""]])"},
      {"linear_trend_forecast", R"({"x": "4, 4, 4, 4"})",
       R"(INVALID_INPUT Linear trend forecast: the series must not be constant.)"},
      {"linear_trend_forecast", R"({"x": "1, 2, 4", "h": 10000})",
       R"(SOLVED [["slope",1.4999999999999998,""],["intercept",-0.6666666666666662,""],["forecast",15003.833333333332,""],["r_squared",0.9642857142857143,""]])"},
      {"linear_trend_forecast", R"({"x": "1, 2, 4", "h": 10001})",
       R"(INVALID_INPUT Linear trend forecast: the horizon h must be at most 10000.)"},
      {"quadratic_trend_forecast", R"({"x": "4, 4, 4, 4"})",
       R"(SOLVED [["b0",4.0,""],["b1",0.0,""],["b2",0.0,""],["forecast",4.0,""]])"},
      {"quadratic_trend_forecast", R"({"x": "3, 5, 9, 15, 22, 32", "h": 1})",
       R"(SOLVED [["b0",2.799999999999999,""],["b1",-0.7285714285714306,""],["b2",0.9285714285714289,""],["forecast",43.2,""]])"},
      // The front's own length rule answers first.
      {"quadratic_trend_forecast", R"({"x": "3, 5, 9"})", R"(INVALID_INPUT x: needs at least 4 entries, got 3.)"},
      {"quadratic_trend_forecast", R"({"x": "3, 5, 9, 15, 22, 32", "h": 10001})",
       R"(INVALID_INPUT Quadratic trend forecast: the horizon h must be at most 10000.)"},
      {"exponential_trend_forecast", R"({"x": "100, 112, 124, 140, 155", "h": 1})",
       R"(SOLVED [["a",89.6494987216,""],["b",0.109965341318,""],["growth_rate",0.116239382402,""],["forecast",173.417096711,""]])"},
      {"exponential_trend_forecast", R"({"x": "5, -1, 3"})",
       R"(INVALID_INPUT Exponential trend forecast: the series must contain positive values only.)"},
      {"exponential_trend_forecast", R"({"x": "5, 0, 3"})",
       R"(INVALID_INPUT Exponential trend forecast: the series must contain positive values only.)"},
  };
  expect_answers(cases);
}

// The shortest series differ by procedure: three values for the linear and exponential trends and
// four for the quadratic. The rows for a bad horizon use a series that is long enough, so the
// sentence about h is the one that must come back.
TEST(TrendForecasts, RefusalsTheFrontLetsNoInputReach) {
  expect_refusals({
      {"linear_trend_forecast", {floats({1, 2, 4}), make_int(0)}, "the horizon h must be at least 1"},
      {"linear_trend_forecast", {floats({1, 2, 4}), make_float(2.5)}, "the horizon h must be a whole number"},
      // Finiteness is tested before the length.
      {"linear_trend_forecast", {floats({1, kInf}), make_int(1)}, "the series must contain finite numbers only"},
      {"linear_trend_forecast", {floats({1, 2}), make_int(1)}, "the series needs at least 3 values"},
      {"quadratic_trend_forecast", {floats({3, 5, 9}), make_int(1)}, "the series needs at least 4 values"},
      {"exponential_trend_forecast", {floats({1, 2}), make_int(1)}, "the series needs at least 3 values"},
      {"exponential_trend_forecast", {floats({1, 2, 3}), make_bool(true)}, "the horizon h must be a whole number"},
  });
}

// The logarithms are about -690.8, 0 and 690.8, so the fitted line climbs 690.8 a period. At t =
// 10003 its exponent is near 690.8 * 10001, about 6.9 million, while e^x leaves the double range
// just above x = 709. The growth per period, about 1e300, still fits, so the refusal must name the
// forecast and its horizon.
TEST(TrendForecasts, AnOverflowingForecastIsRefused) {
  const Json inputs = *parse_json(R"({"x": "1e-300, 1, 1e300", "h": 10000})");
  EXPECT_EQ(outcome_of("exponential_trend_forecast", inputs),
            "INVALID_INPUT Exponential trend forecast: the forecast is too large for double precision at this "
            "horizon h.");
}

// Season 1 is the baseline with effect 0, and the others are offsets from it. The forecast adds
// the trend at t = n + h to the effect of the season t falls in: in the second row t = 11 is
// season 2 of 3, so 11.3333 + 0.6667 * 11 + 5.3333 = 24. Drift is (last - first) / (n - 1), and
// the forecast is last + h * drift: (112 - 100) / 4 = 3, then 112 + 3 * 3 = 121.
TEST(SeasonalAndDrift, WorkedExamplesThroughTheFront) {
  // Seven values with m = 4 are exactly m + 3 and solve, while six are refused. That row also
  // leaves h out and is answered for t = 8, one period ahead. The drift row with 50.5 replaced by
  // 0 must give the same digits as the row before it, since the inner values do not enter the
  // result. The drift horizon has its own limit, 100000, ten times that of the regressions.
  const std::vector<FrontCase> cases = {
      {"trend_seasonal_regression", R"({"x": "30, 21, 29, 31, 40, 30, 39, 41, 50, 39, 48, 51", "m": 4, "h": 1})",
       R"(SOLVED [["forecast",59.249999999999986,""],["intercept",27.968750000000007,""],["slope",2.4062499999999987,""],["season_effects",[0.0,-12.406249999999996,-6.145833333333333,-6.218749999999999],""]])"},
      {"trend_seasonal_regression", R"({"x": "12, 18, 15, 14, 20, 17, 16, 22, 19", "m": 3, "h": 2})",
       R"(SOLVED [["forecast",24.000000000000004,""],["intercept",11.333333333333334,""],["slope",0.6666666666666666,""],["season_effects",[0.0,5.333333333333335,1.6666666666666667],""]])"},
      {"trend_seasonal_regression", R"({"x": "30, 21, 29, 31, 40, 30", "m": 4})",
       R"(INVALID_INPUT Linear trend with seasonal dummies: the series needs at least m + 3 values.)"},
      {"trend_seasonal_regression", R"({"x": "30, 21, 29, 31, 40, 30, 39", "m": 4})",
       R"(SOLVED [["forecast",40.66666666666667,""],["intercept",27.750000000000018,""],["slope",2.416666666666665,""],["season_effects",[0.0,-11.916666666666668,-5.833333333333336,-6.4166666666666705],""]])"},
      {"trend_seasonal_regression", R"({"x": "30, 21, 29, 31, 40, 30, 39", "m": 53})",
       R"(INVALID_INPUT Linear trend with seasonal dummies: the season length m must be at most 52.)"},
      {"trend_seasonal_regression", R"({"x": "30, 21, 29, 31, 40, 30, 39", "m": 2, "h": 10001})",
       R"(INVALID_INPUT Linear trend with seasonal dummies: the horizon h must be at most 10000.)"},
      {"drift_forecast", R"({"x": "100, 104, 103, 109, 112", "h": 3})",
       R"(SOLVED [["drift",3.0,""],["forecast",121.0,""]])"},
      {"drift_forecast", R"({"x": "52.0, 50.5, 49.8, 47.1", "h": 1})",
       R"(SOLVED [["drift",-1.6333333333333329,""],["forecast",45.46666666666667,""]])"},
      {"drift_forecast", R"({"x": "52.0, 0, 49.8, 47.1", "h": 1})",
       R"(SOLVED [["drift",-1.6333333333333329,""],["forecast",45.46666666666667,""]])"},
      {"drift_forecast", R"({"x": "3, 8"})",
       R"(SOLVED [["drift",5.0,""],["forecast",13.0,""]])"},
      {"drift_forecast", R"({"x": "3, 8", "h": 100000})",
       R"(SOLVED [["drift",5.0,""],["forecast",500008.0,""]])"},
      {"drift_forecast", R"({"x": "3, 8", "h": 100001})",
       R"(INVALID_INPUT Random walk with drift forecast: the horizon h must be at most 100000.)"},
  };
  expect_answers(cases);
}

// The bodies get their arguments by position: series, season length and horizon for the
// regression, series and horizon for the drift.
TEST(SeasonalAndDrift, RefusalsTheFrontLetsNoInputReach) {
  // Seven values are just enough for m = 4, so in the row with h = 0 the length rule is met and
  // the horizon is the only thing left to refuse.
  const PyValue seven = floats({30, 21, 29, 31, 40, 30, 39});
  expect_refusals({
      {"trend_seasonal_regression", {seven, make_int(1), make_int(1)}, "the season length m must be at least 2"},
      {"trend_seasonal_regression", {seven, make_float(2.5), make_int(1)}, "the season length m must be a whole number"},
      {"trend_seasonal_regression", {seven, make_int(4), make_int(0)}, "the horizon h must be at least 1"},
      {"trend_seasonal_regression", {floats({1, 2, 3, 4}), make_int(2), make_int(1)},
       "the series needs at least m + 3 values"},
      {"drift_forecast", {floats({5}), make_int(1)}, "the series needs at least 2 values"},
      {"drift_forecast", {floats({5, 6}), make_int(0)}, "the horizon h must be at least 1"},
      {"drift_forecast", {floats({5, kNaN}), make_int(1)}, "the series must contain finite numbers only"},
  });
}

// The longest season: 52 effects, the first exactly 0.0, and the forecast
// period's effect added to the trend.
TEST(SeasonalAndDrift, FiftyTwoSeasons) {
  // The length 55 is the least that m = 52 allows. Seasons 1 to 3 occur twice, at t and t + 52,
  // and the other 49 once, so those three pairs alone fix the slope. Each pair rises by 0.5 * 52 =
  // 26 over 52 periods, a slope of 0.5.
  std::vector<double> x;
  // The extra 3.0 falls on t = 7, 14, up to 49, which are seasons seen once. It therefore goes
  // wholly into their effects and leaves the slope alone.
  for (int t = 1; t <= 55; ++t) x.push_back(0.5 * t + (t % 52) * 0.25 + (t % 7 == 0 ? 3.0 : 0.0));
  const PyResult got = call_body("trend_seasonal_regression", {make_float_list(x), make_int(52), make_int(3)});
  ASSERT_TRUE(got) << got.error().debug_text();
  // The outputs are read by position below: forecast, intercept, slope, then the season effects. A
  // change in the order of the body's dict would make these checks compare the wrong values.
  const auto& pairs = dict_pairs(*got);
  const std::vector<PyValue>& effects = seq_items(pairs[3].second);
  ASSERT_EQ(effects.size(), 52u);
  // A comparison with 0.0 also accepts -0.0, so the sign bit is tested separately.
  EXPECT_TRUE(effects[0].as_float() == 0.0 && !std::signbit(effects[0].as_float()));
  // t = 58 lies in season 6.
  const double trend = pairs[1].second.as_float() + pairs[2].second.as_float() * 58;
  // The comparison is exact, so the sum here has to be built in the body's order: intercept plus
  // slope times t first, the season's effect last. Adding the same three terms in another order
  // can change the last bit.
  EXPECT_EQ(pairs[0].second.as_float(), trend + effects[5].as_float());
}

// S is the number of rising pairs less the falling ones, and z moves S one step towards 0 before
// dividing by the root of its variance. For 1, 2, 3, 4 all 6 pairs rise, the variance is 4 * 3 *
// 13 / 18 = 8.667 and z = 5 / 2.944 = 1.698. Sen's slope is the median of the pairwise slopes, and
// the intercept is the median value less the slope times the median time.
TEST(MannKendallAndSen, WorkedExamplesThroughTheFront) {
  // For 1, 2, 4, 8 the sorted pairwise slopes are 1, 1.5, 2, 2.333, 3, 4, so the slope is (2 +
  // 2.333) / 2 = 2.1667 and the intercept 3 - 2.1667 * 2.5 = -2.4167. In 1, 2, 2, 1 the two tied
  // pairs lower the variance from 8.667 to 6.667, and S = 0 gives z = 0 with no step of one. A
  // constant series has no Mann-Kendall answer but a Sen's slope of 0.
  const std::vector<FrontCase> cases = {
      {"mann_kendall_test", R"({"x": "12, 14, 13, 17, 16, 19, 25, 21, 24"})",
       R"(SOLVED [["s",28,""],["var_s",92.0,""],["z",2.8149445897705094,""],["p_value",0.00487856447503,""]])"},
      {"mann_kendall_test", R"({"x": "5, 3, 5, 6, 4, 7, 7, 8, 6, 9"})",
       R"(SOLVED [["s",28,""],["var_s",122.0,""],["z",2.4444651431480002,""],["p_value",0.0145067098145,""]])"},
      {"mann_kendall_test", R"({"x": "1, 2, 3, 4"})",
       R"(SOLVED [["s",6,""],["var_s",8.666666666666666,""],["z",1.6984155512168937,""],["p_value",0.089429359029,""]])"},
      {"mann_kendall_test", R"({"x": "4, 3, 2, 1"})",
       R"(SOLVED [["s",-6,""],["var_s",8.666666666666666,""],["z",-1.6984155512168937,""],["p_value",0.089429359029,""]])"},
      {"mann_kendall_test", R"({"x": "1, 2, 2, 1"})",
       R"(SOLVED [["s",0,""],["var_s",6.666666666666667,""],["z",0.0,""],["p_value",1.0,""]])"},
      {"mann_kendall_test", R"({"x": "3, 3, 3, 3, 3"})",
       R"(INVALID_INPUT Mann-Kendall trend test: the series must not be constant.)"},
      {"sens_slope", R"({"x": "12, 14, 13, 17, 16, 19, 25"})",
       R"(SOLVED [["slope",1.6666666666666667,""],["intercept",9.333333333333332,""]])"},
      {"sens_slope", R"({"x": "1, 2, 4, 8"})",
       R"(SOLVED [["slope",2.166666666666667,""],["intercept",-2.416666666666668,""]])"},
      {"sens_slope", R"({"x": "5, 5, 5"})",
       R"(SOLVED [["slope",0.0,""],["intercept",5.0,""]])"},
  };
  expect_answers(cases);
}

// Mann-Kendall needs four values and Sen's slope three.
TEST(MannKendallAndSen, RefusalsTheFrontLetsNoInputReach) {
  expect_refusals({
      // The length test comes before the constancy test.
      {"mann_kendall_test", {floats({3, 3, 3})}, "the series needs at least 4 values"},
      {"mann_kendall_test", {floats({1, 2, kNaN, 4})}, "the series must contain finite numbers only"},
      {"sens_slope", {floats({1, 2})}, "the series needs at least 3 values"},
      {"sens_slope", {make_list({make_float(1), make_str("x"), make_float(3)})},
       "the series must contain finite numbers only"},
  });
}

// 0.0 and -0.0 are one tie group, and the median's sort keeps equal items in
// their order, so the zero Sen's slope reports is the first one met.
TEST(MannKendallAndSen, SignedZeros) {
  // The two zeros make one tied pair, so the other five pairs give S = 5. The variance is (4 * 3 *
  // 13 - 2 * 1 * 9) / 18 = 7.667, and z = 4 / 2.769 = 1.4446. Treating -0.0 as below 0.0 would
  // give S = 6.
  EXPECT_EQ(py_repr(*call_body("mann_kendall_test", {floats({0.0, -0.0, 1, 2})})),
            "{'s': 5, 'var_s': 7.666666666666667, 'z': 1.4446302370292303, 'p_value': 0.148561774892}");
  // Both 0.0 - -0.0 and 0.0 - 0.0 are +0.0, so the pairwise slopes are all positive zeros. The
  // repr is compared because it writes -0.0 differently from 0.0, which a numeric comparison would
  // miss.
  EXPECT_EQ(py_repr(*call_body("sens_slope", {floats({-0.0, 0.0, 0.0})})), "{'slope': 0.0, 'intercept': 0.0}");
}

// The selection must give what a counted stable merge sort gives: the same
// number of comparisons, and the very item (a zero's sign included) at the
// middle, on runs full of ties, signed zeros and infinities.
TEST(MannKendallAndSen, SelectionMatchesACountedStableSort) {
  const double inf = std::numeric_limits<double>::infinity();
  // Repeating the zeros with both signs makes ties between items that compare equal but differ in
  // their bits, so a selection that breaks the order of equal items shows up.
  const double pool[] = {-inf, -2.5, -1.0, -0.0, 0.0, 0.0, -0.0, 1.0, 3.0, inf};
  std::mt19937 rng(12);
  for (int trial = 0; trial < 3000; ++trial) {
    // Lengths run from 1 to 40, which covers a single item, odd and even middles, and splits into
    // halves of unequal size.
    std::vector<double> values(1 + rng() % 40);
    for (double& v : values) v = pool[rng() % std::size(pool)];
    std::uint64_t comparisons = 0;
    std::vector<double> sorted = values;
    std::vector<double> scratch(values.size());
    // The lambda takes itself as its first argument because a lambda has no name to call itself
    // by. It sorts the half-open range from `from` up to `to`; a range of one item or none is
    // already sorted and costs no comparison.
    const auto sort = [&](auto& self, std::size_t from, std::size_t to) -> void {
      if (to - from < 2) return;
      // For an odd length the left half is the shorter one. The split is part of what is tested,
      // since splitting elsewhere can change the number of comparisons.
      const std::size_t mid = from + (to - from) / 2;
      self(self, from, mid);
      self(self, mid, to);
      std::size_t left = from, right = mid, out = from;
      while (left < mid && right < to) {
        // A comparison is counted only while both halves still have items. What is left of one
        // half is copied over afterwards free of charge, so merging 1, 2 with 3, 4 costs two
        // comparisons, not three.
        ++comparisons;
        // The right item goes first only when it is strictly smaller. On a tie the left one is
        // taken, which keeps equal items in their original order and so decides which zero ends up
        // in the middle.
        scratch[out++] = sorted[right] < sorted[left] ? sorted[right++] : sorted[left++];
      }
      while (left < mid) scratch[out++] = sorted[left++];
      while (right < to) scratch[out++] = sorted[right++];
      // The merged run goes back into `sorted`, because the call one level up reads its two halves
      // from there.
      std::copy(scratch.begin() + from, scratch.begin() + to, sorted.begin() + from);
    };
    sort(sort, 0, sorted.size());
    const std::size_t m = sorted.size();
    // An even length averages the two middle items. When these are -infinity and infinity the mean
    // is a NaN, which the comparison of bits below can still match.
    const double expected = m % 2 ? sorted[m / 2] : (sorted[m / 2 - 1] + sorted[m / 2]) / 2.0;

    // This count comes from the unsorted values on their own, apart from the median, and must
    // agree with the comparisons the reference sort made on the same order of items.
    EXPECT_EQ(merge_sort_comparisons(values), comparisons) << trial;
    // The budget counter keeps running from one call to the next, so the cost of the median is the
    // difference around that call.
    const std::uint64_t start = budget_counter();
    const auto median = series_median(values);
    ASSERT_TRUE(median) << trial;
    // The median is charged what the full merge sort would compare, not what its selection does,
    // and an even length costs three steps more.
    EXPECT_EQ(budget_counter() - start, comparisons + (m % 2 ? 0 : 3)) << trial;
    // Bits are compared because == would take -0.0 for 0.0 and would hold a NaN unequal to itself.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*median), std::bit_cast<std::uint64_t>(expected)) << trial;
  }
}

// Sen's slope keeps every pairwise slope: a series whose slopes would pass
// the memory bound is refused by its count before it is read.
TEST(MannKendallAndSen, TooManyPairsAreRefusedUpFront) {
  // The count of pairs is n (n - 1) / 2, so 15326 values have 117,435,475 slopes, and one value
  // more adds another 15326. The limit comes from the heap size the procedures allow themselves.
  const std::int64_t most = max_pairwise_length(kProgramHeapBytes);
  // The number is pinned here because the refusal below spells out both it and the length one
  // above it. A change of the heap bound has to change all of these together.
  EXPECT_EQ(most, 15326);
  std::string x = R"({"x": [)";
  // The loop includes k = most, so the series has most + 1 = 15327 values, the shortest length
  // that is refused.
  for (std::int64_t k = 0; k <= most; ++k) x += (k > 0 ? ", " : "") + std::to_string(k % 7);
  expect_answers({{"sens_slope", x + "]}",
                   "INVALID_INPUT Sen's slope (Theil-Sen trend): the series has 15327 values; this computation "
                   "accepts at most 15326, as more would need over 1 GB of memory."}});
}

// Each regular difference shortens the series by one and each seasonal one by s: twelve values
// with d = 1, D = 1 and s = 4 leave 12 - 1 - 4 = 7. The growth rate is (last / first)^(1 /
// periods) - 1 with n - 1 periods, so 100 to 150 over four periods gives 1.5^0.25 - 1 = 0.10668.
// Total growth is last / first - 1.
TEST(DifferencingAndGrowth, WorkedExamplesThroughTheFront) {
  // Leaving out d means one first difference, and leaving out D means none. Three values with d =
  // 3 would leave nothing and are refused. The lag is judged only when D is above 0: s = 60 passes
  // with D = 0 and is refused with D = 1. The growth rate uses the two end values alone, yet a
  // zero or negative value between them is still refused.
  const std::vector<FrontCase> cases = {
      {"differencing", R"({"x": "3, 5, 9, 15, 23, 33", "d": 2})",
       R"(SOLVED [["differenced",[2.0,2.0,2.0,2.0],""],["last",2.0,""],["length",4,""]])"},
      {"differencing", R"({"x": "10, 14, 9, 12, 11, 16, 10, 13", "d": 0, "D": 1, "s": 4})",
       R"(SOLVED [["differenced",[1.0,2.0,1.0,1.0],""],["last",1.0,""],["length",4,""]])"},
      {"differencing", R"({"x": "5, 8, 6, 9, 7, 10", "d": 1})",
       R"(SOLVED [["differenced",[3.0,-2.0,3.0,-2.0,3.0],""],["last",3.0,""],["length",5,""]])"},
      {"differencing", R"({"x": "5, 8, 6, 9, 7, 10"})",
       R"(SOLVED [["differenced",[3.0,-2.0,3.0,-2.0,3.0],""],["last",3.0,""],["length",5,""]])"},
      {"differencing", R"({"x": "10, 14, 9, 12, 11, 16, 10, 13, 12, 18, 11, 15", "d": 1, "D": 1, "s": 4})",
       R"(SOLVED [["differenced",[1.0,-1.0,0.0,0.0,1.0,-1.0,1.0],""],["last",1.0,""],["length",7,""]])"},
      {"differencing", R"({"x": "1, 2, 3, 4, 5", "d": 0, "D": 1, "s": 12})",
       R"(INVALID_INPUT Regular and seasonal differencing: the series is too short for these differences.)"},
      {"differencing", R"({"x": "1, 2, 3", "d": 3})",
       R"(INVALID_INPUT Regular and seasonal differencing: the series is too short for these differences.)"},
      {"differencing", R"({"x": "1, 2, 3", "d": 0, "D": 0, "s": 60})",
       R"(INVALID_INPUT Regular and seasonal differencing: at least one difference (d or D) is needed.)"},
      {"differencing", R"({"x": "1, 2, 3, 4, 5", "D": 1})",
       R"(INVALID_INPUT Regular and seasonal differencing: a seasonal difference needs the seasonal lag s.)"},
      {"differencing", R"({"x": "1, 2, 3, 4, 5", "D": 1, "s": 60})",
       R"(INVALID_INPUT Regular and seasonal differencing: the seasonal lag s must be at most 52.)"},
      {"differencing", R"({"x": "1, 2, 4, 7", "D": 0, "s": 60})",
       R"(SOLVED [["differenced",[1.0,2.0,3.0],""],["last",3.0,""],["length",3,""]])"},
      {"differencing", R"({"x": "1, 2, 4, 7", "d": 2.0})",
       R"(SOLVED [["differenced",[1.0,1.0],""],["last",1.0,""],["length",2,""]])"},
      {"compound_average_growth_rate", R"({"x": "100, 110, 125, 133, 150"})",
       R"(SOLVED [["rate",0.1066819197,""],["rate_percent",10.66819197,""],["total_growth",0.5,""],["periods",4,""]])"},
      {"compound_average_growth_rate", R"({"x": "2000, 2300, 2100, 2600"})",
       R"(SOLVED [["rate",0.0913928830611,""],["rate_percent",9.13928830611,""],["total_growth",0.3,""],["periods",3,""]])"},
      {"compound_average_growth_rate", R"({"x": "50, 75"})",
       R"(SOLVED [["rate",0.5,""],["rate_percent",50.0,""],["total_growth",0.5,""],["periods",1,""]])"},
      {"compound_average_growth_rate", R"({"x": "200, 100"})",
       R"(SOLVED [["rate",-0.5,""],["rate_percent",-50.0,""],["total_growth",-0.5,""],["periods",1,""]])"},
      {"compound_average_growth_rate", R"({"x": "100, -5, 120"})",
       R"(INVALID_INPUT Compound average growth rate of a series: the series must contain positive values only.)"},
      {"compound_average_growth_rate", R"({"x": "100, 0, 120"})",
       R"(INVALID_INPUT Compound average growth rate of a series: the series must contain positive values only.)"},
  };
  expect_answers(cases);
}

// Absent inputs are not filled in for a body called directly, so a missing lag is passed as None.
// The bounds are 0 to 3 for d, 0 to 2 for D and at least 2 for s, and a lag given as the string
// "4" is not converted.
TEST(DifferencingAndGrowth, RefusalsTheFrontLetsNoInputReach) {
  // Five values are enough for four first differences, so d = 4 has to be refused by its own bound
  // and not by the length. The second differences of this series are 1, 1, 1, which the last check
  // below expects.
  const PyValue x = floats({1, 2, 4, 7, 11});
  expect_refusals({
      {"differencing", {x, make_float(1.5), make_int(0), make_none()}, "the differencing order d must be a whole number"},
      {"differencing", {x, make_int(4), make_int(0), make_none()}, "the differencing order d must be at most 3"},
      {"differencing", {x, make_int(-1), make_int(0), make_none()}, "the differencing order d must be at least 0"},
      {"differencing", {x, make_int(0), make_bool(true), make_none()},
       "the seasonal differencing order D must be a whole number"},
      {"differencing", {x, make_int(0), make_int(3), make_none()}, "the seasonal differencing order D must be at most 2"},
      {"differencing", {x, make_int(0), make_int(-1), make_none()},
       "the seasonal differencing order D must be at least 0"},
      {"differencing", {x, make_int(0), make_int(1), make_int(1)}, "the seasonal lag s must be at least 2"},
      {"differencing", {x, make_int(0), make_int(1), make_str("4")}, "the seasonal lag s must be a whole number"},
      {"differencing", {make_list({}), make_int(1), make_int(0), make_none()},
       "the series is too short for these differences"},
      {"compound_average_growth_rate", {floats({100})}, "the series needs at least 2 values"},
      {"compound_average_growth_rate", {floats({100, kInf})}, "the series must contain finite numbers only"},
  });
  // With D = 0 the lag is neither checked nor used.
  EXPECT_EQ(py_repr(*call_body("differencing", {x, make_float(2.0), make_int(0), make_str("anything")})),
            "{'differenced': [1.0, 1.0, 1.0], 'last': 1.0, 'length': 3}");
}

// The set selects the documented questions to run and is also what the keys met there are compared
// with. A procedure added to this group needs its key here, and at least one documented question.
const std::set<std::string>& group_keys() {
  static const std::set<std::string> keys = {
      "simple_moving_average", "linearly_weighted_moving_average", "centred_moving_average",
      "linear_trend_forecast", "quadratic_trend_forecast", "exponential_trend_forecast",
      "trend_seasonal_regression", "drift_forecast", "mann_kendall_test", "sens_slope",
      "differencing", "compound_average_growth_rate"};
  return keys;
}

// Every documented question of these procedures, solved with the inputs the
// pack gives it, answers with the outputs of the CPython transcription
// (tools/golden_trends.py), to the last digit; every variant the pack lists
// beside it is solved.
TEST(TrendAverageGroup, DocumentedQuestionsSolveWithTheirValues) {
  // Each row is found by the exact text of its question, so a question reworded in the pack must
  // be reworded here too. The order of the rows does not matter.
  const std::vector<std::pair<std::string_view, std::string>> expected = {
      {"Compute the 3-period simple moving average of [10, 12, 14, 13, 15].",
       "sma=[12.0,13.0,14.0] last=14.0 count=3"},
      {"Find the simple moving average with window 4 of [5, 7, 6, 8, 9, 10].", "sma=[6.5,7.5,8.25] last=8.25 count=3"},
      {"Compute the linearly weighted moving average of [10, 12, 14, 13, 15] with window 3.",
       "lwma=[12.666666666666666,13.166666666666666,14.166666666666666] last=14.166666666666666"},
      {"Find the 4-period weighted moving average of [20, 22, 21, 25].", "lwma=[22.7] last=22.7"},
      {"What is the weighted moving average with window 3 of the monthly demand [42, 45, 43, 48, 50, 49]?",
       "lwma=[43.5,45.833333333333336,48.166666666666664,49.166666666666664] last=49.166666666666664"},
      {"Compute the centred moving average of order 4 of [12, 15, 14, 18, 20, 19, 23, 25].",
       "cma=[15.75,17.25,18.875,20.875] first_index=3 first=15.75"},
      {"Find the centred 3-point moving average of [5, 8, 6, 9, 7].",
       "cma=[6.333333333333333,7.666666666666667,7.333333333333333] first_index=2 first=6.333333333333333"},
      {"Fit a linear trend to [12, 15, 17, 20, 22, 25] and forecast 2 periods ahead.",
       "slope=2.5428571428571445 intercept=9.599999999999989 forecast=29.942857142857143 "
       "r_squared=0.996979232221523"},
      {"Fit a linear trend to the yearly sales [120, 126, 131, 140, 144, 151] and forecast the next year.",
       "slope=6.228571428571426 intercept=113.5333333333333 forecast=157.13333333333327 "
       "r_squared=0.9935331010452961"},
      {"Fit a quadratic trend to [3, 5, 9, 15, 22, 32] and forecast the next value.",
       "b0=2.799999999999999 b1=-0.7285714285714306 b2=0.9285714285714289 forecast=43.2"},
      {"Forecast 2 periods ahead with a quadratic trend fitted to [40, 44, 50, 58, 69, 81, 95].",
       "b0=37.857142857142826 b1=1.0238095238095335 b2=1.0238095238095228 forecast=129.99999999999997"},
      {"Fit an exponential trend to [100, 112, 124, 140, 155] and forecast the next value.",
       "a=89.6494987216 b=0.109965341318 growth_rate=0.116239382402 forecast=173.417096711"},
      {"Forecast 3 periods ahead with an exponential trend fitted to [2.1, 2.6, 3.4, 4.1, 5.2, 6.6].",
       "a=1.66877827096 b=0.228351845865 growth_rate=0.256527351618 forecast=13.0300521992"},
      {"Fit an exponential trend to the yearly sales [250, 280, 320, 355, 400, 450] and forecast the next year.",
       "a=222.506892286 b=0.117507284286 growth_rate=0.124689822476 forecast=506.492272899"},
      {"Fit a linear trend with seasonal dummies to [30, 21, 29, 31, 40, 30, 39, 41, 50, 39, 48, 51] with season "
       "length 4 and forecast the next period.",
       "forecast=59.249999999999986 intercept=27.968750000000007 slope=2.4062499999999987 "
       "season_effects=[0.0,-12.406249999999996,-6.145833333333333,-6.218749999999999]"},
      {"Forecast 2 periods ahead with a trend plus seasonal dummies regression of [12, 18, 15, 14, 20, 17, 16, 22, "
       "19] with season length 3.",
       "forecast=24.000000000000004 intercept=11.333333333333334 slope=0.6666666666666666 "
       "season_effects=[0.0,5.333333333333335,1.6666666666666667]"},
      {"Forecast 3 periods ahead with the drift method for [100, 104, 103, 109, 112].", "drift=3.0 forecast=121.0"},
      {"Use the random walk with drift to forecast the next value of [52.0, 50.5, 49.8, 47.1].",
       "drift=-1.6333333333333329 forecast=45.46666666666667"},
      {"Perform the Mann-Kendall trend test on [12, 14, 13, 17, 16, 19, 25, 21, 24].",
       "s=28 var_s=92.0 z=2.8149445897705094 p_value=0.00487856447503"},
      {"Compute the Mann-Kendall statistic for [5, 3, 5, 6, 4, 7, 7, 8, 6, 9].",
       "s=28 var_s=122.0 z=2.4444651431480002 p_value=0.0145067098145"},
      {"Find Sen's slope of [12, 14, 13, 17, 16, 19, 25].", "slope=1.6666666666666667 intercept=9.333333333333332"},
      {"Compute the Theil-Sen trend of [3.2, 3.0, 3.9, 4.1, 3.8, 4.6].",
       "slope=0.2666666666666666 intercept=2.9166666666666665"},
      {"Find the second differences of [3, 5, 9, 15, 23, 33].", "differenced=[2.0,2.0,2.0,2.0] last=2.0 length=4"},
      {"Take the seasonal difference with lag 4 of [10, 14, 9, 12, 11, 16, 10, 13].",
       "differenced=[1.0,2.0,1.0,1.0] last=1.0 length=4"},
      {"Compute the first differences of [5, 8, 6, 9, 7, 10].",
       "differenced=[3.0,-2.0,3.0,-2.0,3.0] last=3.0 length=5"},
      {"Apply a first difference and a seasonal difference with lag 4 to [10, 14, 9, 12, 11, 16, 10, 13, 12, 18, "
       "11, 15].",
       "differenced=[1.0,-1.0,0.0,0.0,1.0,-1.0,1.0] last=1.0 length=7"},
      {"Find the compound average growth rate of [100, 110, 125, 133, 150].",
       "rate=0.1066819197 rate_percent=10.66819197 total_growth=0.5 periods=4"},
      {"What is the CAGR of the yearly revenues [2000, 2300, 2100, 2600]?",
       "rate=0.0913928830611 rate_percent=9.13928830611 total_growth=0.3 periods=3"},
  };
  std::set<std::string> seen_keys;
  std::size_t seen = 0;
  for (const Json* form : documented_forms(group_keys())) {
    const std::string& key = form->find("key")->as_string();
    const std::string question = form->find("q")->as_string();
    seen_keys.insert(key);
    const auto it = std::ranges::find(expected, question, [](const auto& e) { return e.first; });
    // An unknown question ends the test here, before the iterator is dereferenced below.
    ASSERT_NE(it, expected.end()) << "no expected outputs for: " << question;
    EXPECT_EQ(form->find("outcome")->as_string(), "SOLVED") << question;
    EXPECT_EQ(answer_text(answer_of(key, *form->find("inputs")), AnswerText::Named), it->second) << question;
    expect_variants_solved(*form);
    ++seen;
  }
  // The set would be smaller if one of the procedures had no documented question at all.
  EXPECT_EQ(seen_keys, group_keys());
  // Every question met was found in the table, so as long as no question is repeated, equal counts
  // mean that no expected row was left unused.
  EXPECT_EQ(seen, expected.size());
}

// Worked examples and random series: the repr of the answer (or the error's
// kind and message) and the number of work-budget steps, exactly; the
// arguments are left as they were.
TEST(TrendAverageGroup, MatchesTheCPythonTranscriptionBitForBit) {
  const std::vector<Json> rows = golden_rows("trends/cases.jsonl");
  // A file that cannot be read may leave no rows, and the loop below would then pass without
  // checking anything. The least count guards against that and against a file cut short.
  ASSERT_GT(rows.size(), 300u) << "missing golden file";
  for (const Json& c : rows) expect_as_recorded(c);
}

// Sen's slope and intercept against scipy's theilslopes at the times 1..n,
// relative 1e-12 however small they are, and the Mann-Kendall S against
// scipy's kendalltau of the series against its times: tau_b = S / sqrt((n0 -
// tied pairs) n0), n0 = n (n - 1) / 2.
TEST(TrendAverageGroup, AgreesWithScipy) {
  const std::vector<Json> rows = golden_rows("trends/scipy.jsonl");
  ASSERT_GE(rows.size(), 40u) << "missing golden file";
  for (const Json& c : rows) {
    const PyValue x = value_of(*c.find("x"));
    // The start of the row, at most 80 characters, is enough to identify it in a failure message
    // without printing a long series.
    const std::string line = json_text(c).substr(0, 80);

    const PyResult sen = call_body("sens_slope", {x});
    ASSERT_TRUE(sen) << line;
    // The outputs are taken by position, slope first and intercept second, and S is likewise the
    // first output of the Mann-Kendall body below.
    const double slope = dict_pairs(*sen)[0].second.as_float();
    const double intercept = dict_pairs(*sen)[1].second.as_float();
    EXPECT_TRUE(close(slope, *c.find("theil_slope")->number_as_double())) << line << " slope " << slope;
    EXPECT_TRUE(close(intercept, *c.find("theil_intercept")->number_as_double())) << line << " intercept " << intercept;

    const PyResult mk = call_body("mann_kendall_test", {x});
    ASSERT_TRUE(mk) << line;
    const double s = static_cast<double>(dict_pairs(*mk)[0].second.as_int());
    const double n = static_cast<double>(seq_items(x).size());
    const double n0 = n * (n - 1) / 2;
    const double tied = static_cast<double>(*c.find("tie_pairs")->number_as_int64());
    // The times never tie, so only the series' own ties reduce one of the two factors under the
    // root. For 0, 0, 1, 2 there are n0 = 6 pairs and one tie, so the root is sqrt(5 * 6) = 5.477,
    // tau is 5 / 5.477 = 0.913, and their product gives back S = 5.
    const double from_tau = *c.find("tau")->number_as_double() * std::sqrt((n0 - tied) * n0);
    EXPECT_TRUE(close(s, from_tau, 1.0)) << line << " S " << s << " from tau " << from_tau;
  }
}

// A work limit passed inside a body ends it with the runtime's error, unchanged.
TEST(TrendAverageGroup, StepsPerBody) {
  // Seven values make 7 - 3 + 1 = 5 windows of three, the factor 5 in the first two rows.
  const PyValue x = floats({5, 9, 4, 8, 6, 7, 3});
  struct Steps {
    const char* key;
    std::vector<PyValue> args;
    std::uint64_t steps;
  };
  // The sums are written out by source, so that a changed total can be traced to the operation
  // behind it: 14, 57 and 32 steps. The lengths 5, 4, 3 in the last row also fix the order of the
  // work: the seasonal difference with lag 2 comes first and the two first differences after it.
  // The other way round the lengths would be 6, 5, 3 and the count higher, although the values
  // would agree on this series.
  const std::vector<Steps> cases = {
      // k >= 1 and n < k, the window count 2, per window of 3 its stop and division
      {"simple_moving_average", {x, make_int(3)}, 2 + 2 + 5 * 2},
      // and k + 1, k (k + 1), / 2; per window of 3 three steps a weight and the division
      {"linearly_weighted_moving_average", {x, make_int(3)}, 2 + 3 + 2 + 5 * (3 * 3 + 1)},
      // d + D, d and D within bounds 4, s 2, two steps per difference, the length 1
      {"differencing", {x, make_int(2), make_int(1), make_int(2)}, 1 + 4 + 2 + 2 * (5 + 4 + 3) + 1},
  };
  for (const Steps& c : cases) {
    // The counter is not reset between the rows, so each body's cost is measured from where the
    // one before it left off.
    const std::uint64_t before = budget_counter();
    EXPECT_TRUE(call_body(c.key, c.args)) << c.key;
    EXPECT_EQ(budget_counter() - before, c.steps) << c.key;
  }
}

// ---- level and unit ----

// Slopes and intercepts keep their digits at any level and in any unit: a
// fit at 1e12 or 2^52 loses them to the level's rounding unless it is taken
// on the series less its level, one at 1e300 would overflow its squares.
TEST(TrendAverageGroup, FitsMoveWithTheSeries) {
  // `rest` holds the arguments after the series. `outputs` says how each result must move, and
  // `moves_with_level` is false where adding a constant to the series really changes the answer.
  struct Fit {
    std::string key;
    std::vector<PyValue> rest;
    std::vector<Output> outputs;
    bool moves_with_level;
  };
  // Time keeps its scale when the unit changes, so slopes, b2 and the season effects all grow with
  // the first power of the unit, and a level cancels out of them. Mann-Kendall sees only which
  // value of a pair is larger, so none of its outputs move. Growth rates depend on ratios, which a
  // level alters: 50 to 75 is 0.5, but 150 to 175 is 0.167.
  const std::vector<Fit> fits = {
      {"linear_trend_forecast", {i(2)}, {{"slope", 1}, {"intercept", kOnLevel}, {"forecast", kOnLevel}, {"r_squared", 0}},
       true},
      {"quadratic_trend_forecast", {i(2)}, {{"b0", kOnLevel}, {"b1", 1}, {"b2", 1}, {"forecast", kOnLevel}}, true},
      {"trend_seasonal_regression", {i(3), i(2)},
       {{"forecast", kOnLevel}, {"intercept", kOnLevel}, {"slope", 1}, {"season_effects", 1}}, true},
      {"sens_slope", {}, {{"slope", 1}, {"intercept", kOnLevel}}, true},
      {"mann_kendall_test", {}, {{"s", 0}, {"var_s", 0}, {"z", 0}, {"p_value", 0}}, true},
      {"drift_forecast", {i(2)}, {{"drift", 1}, {"forecast", kOnLevel}}, true},
      // Ratios of the values: the unit alone.
      {"exponential_trend_forecast", {i(2)}, {{"a", 1}, {"b", 0}, {"growth_rate", 0}, {"forecast", 1}}, false},
      {"compound_average_growth_rate", {}, {{"rate", 0}, {"rate_percent", 0}, {"total_growth", 0}}, false},
  };
  for (const Fit& fit : fits)
    expect_moves_with_series(fit.key, body_on(fit.key, kSmallSeasons, fit.rest), fit.outputs,
                             fit.moves_with_level ? kUnitsAndLevels : kUnits);
}

// A fit magnifies the level's rounding by its conditioning: a quadratic
// trend on four seasons without a bend, 400 values on 987654.321, keeps the
// digits of its small b2 only in the series' frame (exact values from the
// same doubles in rational arithmetic; outside the frame b2 was off by 2e-9).
TEST(TrendAverageGroup, AFitsConditioningTakesItIntoTheFrame) {
  // The pattern repeats 100 whole times around a mean of 45 with no trend of its own. The small b1
  // and b2 come only from where the high and low seasons fall within the cycle.
  std::vector<double> x;
  for (int t = 0; t < 400; ++t) x.push_back(std::vector<double>{20, 90, 60, 10}[t % 4] + 987654.321);
  const PyResult got = call_body("quadratic_trend_forecast", {floats(x), i(1)});
  ASSERT_TRUE(got) << shown(got);
  const struct {
    const char* name;
    double exact;
  } rows[] = {{"b0", 987699.4281145199}, {"b1", -0.0004779149347670373}, {"b2", -2.1094409196991405e-07}};
  for (const auto& row : rows) {
    const PyResult v = py_getitem(*got, make_str(row.name));
    ASSERT_TRUE(v) << row.name;
    // The tolerance is relative to each coefficient, not to the series. For b2 it is about 2e-19,
    // while neighbouring doubles near 987654 are about 1e-10 apart, so an error on the scale of
    // the level cannot slip through.
    EXPECT_NEAR(v->as_float(), row.exact, 1e-12 * std::fabs(row.exact)) << row.name;
  }
}

// Growth between values hundreds of decades apart: the answer where the
// doubles hold it, a sentence that says so where they do not.
TEST(TrendAverageGroup, GrowthAcrossTheWholeRange) {
  // The growth rate has several ways of leaving the double range and one sentence for them all.
  // The rows below reach it through the ratio, as 1e10 / 1e-300 = 1e310, and through the
  // percentage, as 1e307 times 100.
  const std::string too_large =
      "the growth from the first to the last value is too large for double precision: the last value must be "
      "nearer the first";
  // The ones in between only set the number of periods, 1000 - 1 = 999, since the rate is taken
  // from the two ends. The total growth 1e-320 - 1 rounds to exactly -1.0, while the rate per
  // period is still an ordinary number.
  std::vector<double> falling(1000, 1.0);
  falling.front() = 1e300;
  falling.back() = 1e-20;
  // The exponential forecast has to add its exponents before raising e to them. In the alternating
  // row b0 is about 414.5 and b1 * 9 about -1065.8; e to the second alone is 0, but e to their
  // sum, -651.3, is the expected 1.39e-283. In the rows with a = 0.0 it is the first factor that
  // vanishes, and the forecast must still be right.
  expect_bodies({
      // last / first past the float range
      {"compound_average_growth_rate", {floats({1e-300, 5, 1e10})}, refused(too_large)},
      {"compound_average_growth_rate", {floats({5e-324, 1, 1})}, refused(too_large)},
      {"compound_average_growth_rate", {floats({1e-160, 1e160})}, refused(too_large)},
      // a hundred times the rate of one period past it
      {"compound_average_growth_rate", {floats({1, 1e307})}, refused(too_large)},
      // last / first of 1e-320 is a subnormal with four digits; the root of
      // 999 periods keeps all of them: (1e-320)^(1/999) - 1 = -0.52172279822725...
      {"compound_average_growth_rate", {floats(falling)},
       "{'rate': -0.521722798227, 'rate_percent': -52.1722798227, 'total_growth': -1.0, 'periods': 999}"},
      // e^b0 alone rounds to 0; the fitted line on the logs is exact:
      // ln x = -690.77... + 230.25... (t - 1), so x_4 = 1.
      {"exponential_trend_forecast", {floats({1e-300, 1e-200, 1e-100}), i(1)},
       "{'a': 0.0, 'b': 230.258509299, 'growth_rate': 1e+100, 'forecast': 1.0}"},
      {"exponential_trend_forecast", {floats({5e-324, 1, 2}), i(1)},
       "{'a': 0.0, 'b': 372.566609551, 'growth_rate': 6.36242490419e+161, 'forecast': 8.68660798773e+215}"},
      {"exponential_trend_forecast", {floats({1e-300, 1e-200, 1e-100, 1, 1e100, 1e200}), i(1)},
       "{'a': 0.0, 'b': 230.258509299, 'growth_rate': 1e+100, 'forecast': 1e+300}"},
      // e^(b1 T) alone rounds to 0 below a large e^b0.
      {"exponential_trend_forecast", {floats({1e300, 1e-300, 1e300, 1e-300, 1e300, 1e-300}), i(3)},
       "{'a': 1e+180, 'b': -118.418661925, 'growth_rate': -1.0, 'forecast': 1.38949549437e-283}"},
      {"exponential_trend_forecast", {floats({1e-200, 1e-100, 1, 1e100, 1e200, 1e300}), i(1)},
       refused("the forecast is too large for double precision at this horizon h")},
      // b = (ln 1e300 - ln 5e-324) / 2 = 717.6078...: e^b - 1 is about 4.5e311.
      {"exponential_trend_forecast", {floats({5e-324, 0.16446761095446694, 1e300}), i(1)},
       refused("the growth per period is too large for double precision: the values must rise less steeply from "
               "one period to the next")},
  });
}

TEST(TrendAverageGroup, AWorkLimitStopsABody) {
  // The six values are positive, not constant and long enough for all three bodies, so no input
  // rule can refuse them first and the work limit is what has to end the call. Two of the bodies
  // go through pairs of values, 15 of them here, while the growth rate does no work by pairs and
  // must be stopped all the same.
  for (const char* key : {"sens_slope", "mann_kendall_test", "compound_average_growth_rate"})
    expect_work_limit_stops(key, {floats({5, 9, 4, 8, 6, 7})}, 3);
}

}  // namespace
}  // namespace time_series
