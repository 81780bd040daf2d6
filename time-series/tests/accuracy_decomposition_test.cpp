// The forecast-accuracy, classical-decomposition and interpolation
// procedures: worked examples and refusals through the solving front, the
// bodies alone where the front refuses first, the documented questions,
// agreement bit for bit and step for step with a CPython transcription
// (tools/golden_accuracy_decomposition.py), and spot checks against numpy and
// statsmodels.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "procedure_test_support.h"
#include "unit_and_level_support.h"

namespace time_series {
namespace {

using namespace testing;

// The errors y - f are -1, 0, 1 and -2. Their squares sum to 6, their sizes to 4 and the errors
// themselves to -2, so over n = 4 the mean square is 1.5, the mean size 1 and the bias -0.5. These
// sums are small integers, so nothing rounds before the square root.
constexpr char kY4F4[] = R"({"y": "10, 12, 14, 13", "f": "11, 12, 13, 15"})";
// The errors are 2.5, -3, 2.7, 1.7 and -3.3: their squares sum to 36.32, their sizes to 13.2 and
// the errors themselves to 0.6, each then divided by 5. Values such as 110.2 have no exact double,
// so the last digits of these answers depend on the order of the roundings.
constexpr char kY5F5[] = R"({"y": "102.5, 98.0, 110.2, 105.7, 99.9", "f": "100.0, 101.0, 107.5, 104.0, 103.2"})";

// ---- forecast error measures ----

TEST(ForecastErrors, WorkedExamplesThroughTheFront) {
  // The single pairs isolate the sign rule: 5 against a forecast of 3 has bias 2, 3 against 5 has
  // bias -2, and the absolute error drops the sign. The expected texts carry all digits, so an
  // equivalent formula that rounds differently fails here. The measures print as floats (1.0) and
  // n as an integer (4).
  const std::vector<FrontCase> cases = {
      {"mean_squared_error", kY4F4, R"(SOLVED [["mse",1.5,""],["n",4,""]])"},
      {"root_mean_squared_error", kY4F4, R"(SOLVED [["rmse",1.224744871391589,""],["n",4,""]])"},
      {"mean_absolute_error", kY4F4, R"(SOLVED [["mae",1.0,""],["n",4,""]])"},
      {"mean_forecast_error", kY4F4, R"(SOLVED [["mean_error",-0.5,""],["n",4,""]])"},
      // One unit in the last place above 7.264 and 2.64; the bias is the
      // mean of the errors, above 0.12, not the difference of the means.
      {"mean_squared_error", kY5F5, R"(SOLVED [["mse",7.264000000000001,""],["n",5,""]])"},
      {"root_mean_squared_error", kY5F5, R"(SOLVED [["rmse",2.695180884467683,""],["n",5,""]])"},
      {"mean_absolute_error", kY5F5, R"(SOLVED [["mae",2.6400000000000006,""],["n",5,""]])"},
      {"mean_forecast_error", kY5F5, R"(SOLVED [["mean_error",0.1200000000000017,""],["n",5,""]])"},
      {"mean_squared_error", R"({"y": "5", "f": "3"})", R"(SOLVED [["mse",4.0,""],["n",1,""]])"},
      {"root_mean_squared_error", R"({"y": "5", "f": "3"})", R"(SOLVED [["rmse",2.0,""],["n",1,""]])"},
      {"mean_absolute_error", R"({"y": "3", "f": "5"})", R"(SOLVED [["mae",2.0,""],["n",1,""]])"},
      {"mean_forecast_error", R"({"y": "5", "f": "3"})", R"(SOLVED [["mean_error",2.0,""],["n",1,""]])"},
      {"mean_forecast_error", R"({"y": "3", "f": "5"})", R"(SOLVED [["mean_error",-2.0,""],["n",1,""]])"},
      {"root_mean_squared_error", R"({"y": "2.5, -1", "f": "2.5, -1"})", R"(SOLVED [["rmse",0.0,""],["n",2,""]])"},
  };
  expect_answers(cases);
}

// For the first pair of lists the MAPE terms are 1/10, 0, 1/14 and 2/13, whose mean 0.0813 gives
// 8.13 percent. The symmetric form divides twice the error's size by the sum of both sizes: 2/21,
// 0, 2/27 and 4/28, with mean 0.0780. That ratio never passes 2, hence the ceiling of 200.
TEST(ForecastErrors, PercentageAndScaledErrorsThroughTheFront) {
  // The scaled error divides the mean absolute error by the mean step of the training data at lag
  // sp. Training data 10, 12, 11, 14, 13 step by 2, 1, 3 and 1, so the scale is 7/4 = 1.75 and an
  // error of 1 gives 0.571. With sp = 3 the six values leave three differences, 2, 1 and 2, and a
  // scale of 5/3.
  const std::vector<FrontCase> cases = {
      {"mean_absolute_percentage_error", kY4F4, R"(SOLVED [["mape",8.131868131868131,""],["n",4,""]])"},
      {"symmetric_mape", kY4F4, R"(SOLVED [["smape",7.804232804232804,""],["n",4,""]])"},
      {"mean_absolute_percentage_error", kY5F5, R"(SOLVED [["mape",2.572393675365962,""],["n",5,""]])"},
      {"symmetric_mape", kY5F5, R"(SOLVED [["smape",2.567136695578747,""],["n",5,""]])"},
      {"mean_absolute_percentage_error", R"({"y": "0, 1", "f": "1, 1"})",
       "INVALID_INPUT Mean absolute percentage error: MAPE is undefined when an actual value is 0."},
      {"mean_absolute_percentage_error", R"({"y": "0, 1", "f": "1"})",
       "INVALID_INPUT Mean absolute percentage error: the actual values and the forecasts must have the same length."},
      {"symmetric_mape", R"({"y": "0", "f": "0"})",
       "INVALID_INPUT Symmetric mean absolute percentage error: sMAPE is undefined when an actual value and its "
       "forecast are both 0."},
      // The largest possible value, and none.
      {"symmetric_mape", R"({"y": "0", "f": "1"})", R"(SOLVED [["smape",200.0,""],["n",1,""]])"},
      {"symmetric_mape", R"({"y": "4, -2", "f": "4, -2"})", R"(SOLVED [["smape",0.0,""],["n",2,""]])"},
      {"mean_absolute_scaled_error", R"({"y_train": "10, 12, 11, 14, 13", "y": "15, 14, 16", "f": "14, 15, 15"})",
       R"(SOLVED [["mase",0.5714285714285714,""],["mae",1.0,""],["scale",1.75,""]])"},
      {"mean_absolute_scaled_error",
       R"({"y_train": "20, 30, 25, 22, 31, 27", "y": "24, 33", "f": "23, 30", "sp": 3})",
       R"(SOLVED [["mase",1.2,""],["mae",2.0,""],["scale",1.6666666666666667,""]])"},
      {"mean_absolute_scaled_error", R"({"y_train": "5, 5, 5", "y": "1", "f": "2"})",
       "INVALID_INPUT Mean absolute scaled error: the naive in-sample error is 0 (constant training data): MASE is "
       "undefined."},
      // Data that repeat with period sp have no naive error at that lag only.
      {"mean_absolute_scaled_error", R"({"y_train": "1, 2, 1, 2", "y": "1", "f": "2", "sp": 2})",
       "INVALID_INPUT Mean absolute scaled error: the naive in-sample error is 0 (constant training data): MASE is "
       "undefined."},
      {"mean_absolute_scaled_error", R"({"y_train": "1, 2, 1, 2", "y": "1", "f": "2", "sp": 1})",
       R"(SOLVED [["mase",1.0,""],["mae",1.0,""],["scale",1.0,""]])"},
      {"mean_absolute_scaled_error", R"({"y_train": "1, 2, 3", "y": "1", "f": "2", "sp": 3})",
       "INVALID_INPUT Mean absolute scaled error: the training data must be longer than the seasonal period."},
      {"mean_absolute_scaled_error", R"({"y_train": "1, 2, 3", "y": "1", "f": "2", "sp": 2})",
       R"(SOLVED [["mase",0.5,""],["mae",1.0,""],["scale",2.0,""]])"},
  };
  expect_answers(cases);
}

// Several rows break two rules at once, so the sentence that comes back shows which check ran
// first: the actual values' finiteness, the forecasts' finiteness, equal lengths, and only then
// the rules on single values. Moving a check changes what a user is told even though the input is
// refused either way.
TEST(ForecastErrors, RefusalsInTheirOrder) {
  // A boolean or a string inside a list gets this same sentence as a NaN, so an entry of the wrong
  // type has no refusal of its own.
  const std::string actual = refused("the actual values must contain finite numbers only");
  const std::string forecasts = refused("the forecasts must contain finite numbers only");
  const std::string lengths = refused("the actual values and the forecasts must have the same length");
  // A well-formed partner, so that the list passed beside it is the only one at fault.
  const PyValue one = floats({1});
  expect_bodies({
      // A non-finite value is reported before unequal lengths, the actual values first.
      {"mean_squared_error", {floats({1, kNaN}), floats({1, kInf, 3})}, actual},
      {"mean_absolute_error", {floats({1, 2}), floats({kInf})}, forecasts},
      {"mean_forecast_error", {make_list({make_bool(true)}), one}, actual},
      {"root_mean_squared_error", {one, make_list({make_str("1")})}, forecasts},
      {"mean_absolute_percentage_error", {floats({0, 1}), floats({1})}, lengths},
      {"symmetric_mape", {floats({0, kNaN}), floats({0, 1})}, actual},
      // Called with two empty lists, the mean divides by 0.
      {"mean_squared_error", {floats({}), floats({})}, zero_division().debug_text()},
      {"root_mean_squared_error", {floats({}), floats({})}, zero_division().debug_text()},
      {"symmetric_mape", {floats({}), floats({})}, zero_division().debug_text()},
      // Ints arrive as floats; n is an int.
      {"mean_forecast_error", {make_list({make_int(4), make_int(6)}), floats({3, 3})}, "{'mean_error': 2.0, 'n': 2}"},
      {"mean_absolute_percentage_error", {floats({-0.0, 1}), floats({1, 1})},
       refused("MAPE is undefined when an actual value is 0")},
      // Only a pair of two zeros is refused.
      {"symmetric_mape", {floats({-3, 0}), floats({3, 2})}, "{'smape': 200.0, 'n': 2}"},
  });
}

// Percentage errors the doubles hold are answered at the range's ends: a
// hundred times the sum of the terms, or an error itself, may pass the range
// on the way.
TEST(ForecastErrors, PercentageErrorsAtTheRangesEnds) {
  // The largest double is about 1.8e308, so a hundred times the sum of these terms, 2e308,
  // overflows, although the mean term of 2e304 as a percentage is only 2e306.
  const PyValue fifty = floats(std::vector<double>(100, 50.0));
  const PyValue huge = floats(std::vector<double>(100, 1e306));
  // 999 of the thousand pairs stay equal and contribute 0, which leaves the whole answer to the
  // first pair.
  std::vector<double> one_far_term_y(1000, 1.0);
  std::vector<double> one_far_term_f(1000, 1.0);
  // Dividing an error of 2e298 by 1e-10 gives 2e308, a term that is no double by itself. Scaling
  // only the finished sum would therefore come too late; the term must be kept small as it is
  // formed.
  one_far_term_y[0] = 1e-10;
  one_far_term_f[0] = -2e298;
  // In the symmetric row the terms are 2 and 2/3, so the mean is 4/3 and the answer 133.33. There
  // the sum of the two sizes, 3.4e308, passes the range just as the error does.
  expect_bodies({
      // each term 2e304, their sum 2e306, a hundred times it past the range
      {"mean_absolute_percentage_error", {fifty, huge}, "{'mape': 2e+306, 'n': 100}"},
      // 1.7e308 - (-1.7e308) passes the range; the term is 2
      {"mean_absolute_percentage_error", {floats({1.7e308, 1}), floats({-1.7e308, 1})}, "{'mape': 100.0, 'n': 2}"},
      {"symmetric_mape", {floats({1.7e308, 1}), floats({-1.7e308, 2})}, "{'smape': 133.33333333333331, 'n': 2}"},
      // one term of 2e308 among a thousand: the mean 2e305, the percentage 2e307
      {"mean_absolute_percentage_error", {floats(one_far_term_y), floats(one_far_term_f)},
       "{'mape': 2e+307, 'n': 1000}"},
      // a percentage of about 1e602 is no double
      {"mean_absolute_percentage_error", {floats({1e-300, 1}), floats({1e300, 1})},
       refused("an actual value is too close to 0 beside its error for the percentage error to fit in double "
               "precision: MAPE needs actual values away from 0")},
  });
}

// Squared errors in a tiny or huge unit are summed in the errors' own unit:
// the root mean square is answered whenever it is a double, the mean square
// (a subnormal too: 5 * 2^-1071 here) refused only when it is not.
TEST(ForecastErrors, SquaredErrorsInFarUnits) {
  // The two refusals differ only in the word small or large, so a row that swapped underflow with
  // overflow would fail.
  const std::string too_small =
      "the values are too small for this computation in double precision: rescale the actual values and the "
      "forecasts";
  const std::string too_large =
      "the values are too large for this computation in double precision: rescale the actual values and the "
      "forecasts";
  // Apart from the row of equal lists, the errors are one and two units u, so the mean square is
  // (1 + 4)/2 = 2.5 u^2 and its root 1.58 u. At u = 2^-1000 the root is a double but 2.5 * 2^-2000
  // is far below the smallest one. Equal lists answer 0.0: a mean square that is exactly 0 must
  // not be mistaken for one that underflowed.
  expect_bodies({
      {"root_mean_squared_error", {floats({0x1p-1000, 0x1p-999}), floats({0.0, 0.0})},
       "{'rmse': 1.475619345920317e-301, 'n': 2}"},
      {"root_mean_squared_error", {floats({0x1p1000, 0x1p1001}), floats({0.0, 0.0})},
       "{'rmse': 1.6942038655916344e+301, 'n': 2}"},
      {"mean_squared_error", {floats({0x1p-1000, 0x1p-999}), floats({0.0, 0.0})}, refused(too_small)},
      {"mean_squared_error", {floats({0x1p-535, 0x1p-534}), floats({0.0, 0.0})}, "{'mse': 2e-322, 'n': 2}"},
      {"mean_squared_error", {floats({0x1p1000, 0x1p1001}), floats({0.0, 0.0})}, refused(too_large)},
      {"mean_squared_error", {floats({0x1p-300, 0x1p-299}), floats({0.0, 0.0})}, "{'mse': 6.02479966275721e-181, 'n': 2}"},
      {"mean_squared_error", {floats({1e-300, 2e-300}), floats({1e-300, 2e-300})}, "{'mse': 0.0, 'n': 2}"},
  });
}

// The first row has a NaN in the training data and in the actual values, unequal lengths and a
// period of 0, and the training data are named. Later rows drop one fault at a time: lengths come
// before the period, a period must be whole before its size is looked at, and the empty forecast
// lists divide by 0 only once the training data have passed.
TEST(ForecastErrors, ScaledErrorRefusalsInTheirOrder) {
  // Three values leave one difference at lag 2, 3 - 1 = 2, which is the scale in the last row: an
  // error of 1 over it gives 0.5.
  const PyValue train = floats({1, 2, 3});
  const PyValue one = floats({1});
  // A period of 2.0 is accepted as whole while 1.5 and a boolean are not. 1e30 is whole too,
  // though beyond any 64-bit integer, and must be refused as longer than the training data rather
  // than wrapped to some small number.
  expect_bodies({
      {"mean_absolute_scaled_error", {floats({1, kNaN}), floats({1, kNaN}), one, make_int(0)},
       refused("the training data must contain finite numbers only")},
      {"mean_absolute_scaled_error", {train, one, floats({1, 2}), make_int(0)},
       refused("the actual values and the forecasts must have the same length")},
      {"mean_absolute_scaled_error", {train, one, one, make_bool(true)},
       refused("the seasonal period sp must be a whole number")},
      {"mean_absolute_scaled_error", {train, one, one, make_float(1.5)},
       refused("the seasonal period sp must be a whole number")},
      {"mean_absolute_scaled_error", {train, one, one, make_int(0)}, refused("the seasonal period sp must be at least 1")},
      {"mean_absolute_scaled_error", {train, one, one, make_float(1e30)},
       refused("the training data must be longer than the seasonal period")},
      {"mean_absolute_scaled_error", {train, floats({}), floats({}), make_int(1)}, zero_division().debug_text()},
      {"mean_absolute_scaled_error", {train, floats({4}), floats({3}), make_float(2.0)},
       "{'mase': 0.5, 'mae': 1.0, 'scale': 2.0}"},
  });
}

// ---- seasonal indices and seasonally adjusted series ----

constexpr char kQuarterly[] = R"({"x": "30, 21, 29, 31, 40, 30, 39, 41, 50, 39, 48, 51", "m": 4})";
// With an odd season the moving average is centred by itself. The first three values average 11,
// so the second stands 3 above its trend; the trend then rises by 1/3 a step to 13. The offsets by
// season are -2/3, 3 and -7/3, which already sum to 0.
constexpr char kOddSeason[] = R"({"x": "10, 14, 9, 11, 15, 10, 12, 16, 11", "m": 3})";
// Two seasons of two are the least accepted. An even season needs half weights at both ends of the
// average: the trend is (0.5 + 3 + 1)/2 = 2.25 at the second value and 2.75 at the third, and
// undefined at the ends. The offsets 0.75 and -0.75 are the additive indices, each resting on a
// single value.
constexpr char kShortest[] = R"({"x": "1, 3, 2, 4", "m": 2})";

// Indices are normalised after averaging by season: additive ones to a mean of 0, multiplicative
// ones to a mean of 1. For 1, 3, 2, 4 the ratios to trend are 2/2.75 = 0.727 and 3/2.25 = 1.333;
// dividing both by their mean 1.0303 gives 0.7059 and 1.2941.
TEST(Decomposition, SeasonalIndicesThroughTheFront) {
  // The series 3, -1, 4, 0, 5, 2 shows the centring: its seasonal means are 2.125 and -2.25, and
  // taking off their mean of -0.0625 gives 2.1875 and -2.1875. The row with m = 53 has only 8
  // values, so its sentence also shows that the limit on m is checked before the length.
  const std::vector<FrontCase> cases = {
      {"seasonal_indices_additive", kQuarterly,
       R"(SOLVED [["indices",[6.484375,-6.453125,0.171875,-0.203125],""],["first",6.484375,""]])"},
      {"seasonal_indices_multiplicative", kQuarterly,
       R"(SOLVED [["indices",[1.1675854591936505,0.8390338031104935,1.002044887955251,0.9913358497406046],""],["first",1.1675854591936505,""]])"},
      {"seasonal_indices_additive", kOddSeason,
       R"(SOLVED [["indices",[-0.6666666666666661,3.0,-2.333333333333334],""],["first",-0.6666666666666661,""]])"},
      {"seasonal_indices_multiplicative", kOddSeason,
       R"(SOLVED [["indices",[0.9455091040549015,1.2516901629290016,0.8028007330160972],""],["first",0.9455091040549015,""]])"},
      {"seasonal_indices_additive", kShortest, R"(SOLVED [["indices",[-0.75,0.75],""],["first",-0.75,""]])"},
      {"seasonal_indices_multiplicative", kShortest,
       R"(SOLVED [["indices",[0.7058823529411765,1.2941176470588236],""],["first",0.7058823529411765,""]])"},
      {"seasonal_indices_additive", R"({"x": "1, 2, 3, 4, 5, 6, 7, 8", "m": 53})",
       "INVALID_INPUT Seasonal indices (additive decomposition): the season length m must be at most 52."},
      // Zero and negative values only for the additive form.
      {"seasonal_indices_additive", R"({"x": "3, -1, 4, 0, 5, 2", "m": 2})",
       R"(SOLVED [["indices",[2.1875,-2.1875],""],["first",2.1875,""]])"},
      {"seasonal_indices_multiplicative", R"({"x": "3, -1, 4, 0, 5, 2", "m": 2})",
       "INVALID_INPUT Seasonal indices (multiplicative decomposition): the series must contain positive values "
       "only."},
  };
  expect_answers(cases);
}

// Adjusting removes each value's own seasonal index, by subtraction in the additive form and by
// division in the multiplicative one. The index repeats every m values from the first, so the
// ends, which have no trend of their own, are adjusted as well.
TEST(Decomposition, SeasonallyAdjustedThroughTheFront) {
  // The first quarterly value is 30 - 6.484375 = 23.515625 and the last 51 + 0.203125 = 51.203125.
  // In the shortest series, 1 / 0.70588 gives 1.41667. Seven values with m = 4 miss the two full
  // seasons by one.
  const std::vector<FrontCase> cases = {
      {"seasonally_adjusted_additive", kQuarterly,
       R"(SOLVED [["adjusted",[23.515625,27.453125,28.828125,31.203125,33.515625,36.453125,38.828125,41.203125,43.515625,45.453125,47.828125,51.203125],""],["last",51.203125,""]])"},
      {"seasonally_adjusted_multiplicative", kQuarterly,
       R"(SOLVED [["adjusted",[25.694050712757576,25.02878897387461,28.940819267265272,31.27093608902728,34.25873428367677,35.755412819820876,38.9204121180464,41.35833482742318,42.82341785459596,46.48203666576713,47.902045683749414,51.445733565819076],""],["last",51.445733565819076,""]])"},
      // A straight line rising by 1/3 a step.
      {"seasonally_adjusted_additive", kOddSeason,
       R"(SOLVED [["adjusted",[10.666666666666666,11.0,11.333333333333334,11.666666666666666,12.0,12.333333333333334,12.666666666666666,13.0,13.333333333333334],""],["last",13.333333333333334,""]])"},
      {"seasonally_adjusted_additive", kShortest,
       R"(SOLVED [["adjusted",[1.75,2.25,2.75,3.25],""],["last",3.25,""]])"},
      {"seasonally_adjusted_multiplicative", kShortest,
       R"(SOLVED [["adjusted",[1.4166666666666665,2.318181818181818,2.833333333333333,3.090909090909091],""],["last",3.090909090909091,""]])"},
      {"seasonally_adjusted_additive", R"({"x": "1, 2, 3, 4, 5, 6, 7", "m": 4})",
       "INVALID_INPUT Seasonally adjusted series (additive): the series (two full seasons) needs at least 8 values."},
      {"seasonally_adjusted_multiplicative", R"({"x": "1, 2, 3, 4, 5, 6, 7, 8", "m": 53})",
       "INVALID_INPUT Seasonally adjusted series (multiplicative): the season length m must be at most 52."},
  };
  expect_answers(cases);
  // The odd season, multiplicative: only the last value is stated.
  EXPECT_NE(outcome_of("seasonally_adjusted_multiplicative", *parse_json(kOddSeason))
                .find(R"(["last",13.702030339052312,""])"),
            std::string::npos);
}

// The bodies take the form as a third argument, a boolean. One row passes the multiplicative flag
// under the additive key and gets multiplicative indices, so a key paired with the wrong flag
// would answer the wrong question without any refusal.
TEST(Decomposition, RefusalsInTheirOrderAndTheFlag) {
  // Eight positive values, enough for any season up to 4, so in the rows that use them only m can
  // be at fault.
  const PyValue x8 = floats({1, 2, 3, 4, 5, 6, 7, 8});
  const PyValue additive = make_bool(false);
  const PyValue multiplicative = make_bool(true);
  // The smallest positive double, four times. Its half rounds to 0, so the half weights of an even
  // season's moving average would vanish if they were applied in this unit.
  const PyValue tiny = floats({5e-324, 5e-324, 5e-324, 5e-324});
  // In the row alternating 1e-300 with 1e300 the trend is about 5e299 and the low season's ratio
  // about 2e-600, which rounds to 0. As an index that answer stands, but adjusting would divide by
  // it, so the same series is refused there.
  expect_bodies({
      // The series is checked before m is looked at.
      {"seasonal_indices_additive", {floats({1, kInf}), make_int(53), additive},
       refused("the series must contain finite numbers only")},
      {"seasonal_indices_additive", {x8, make_float(2.5), additive}, refused("the season length m must be a whole number")},
      {"seasonal_indices_additive", {x8, make_int(1), additive}, refused("the season length m must be at least 2")},
      {"seasonally_adjusted_additive", {x8, make_bool(true), additive},
       refused("the season length m must be a whole number")},
      // The length comes before the positivity.
      {"seasonal_indices_multiplicative", {floats({1, -2, 3}), make_int(2), multiplicative},
       refused("the series (two full seasons) needs at least 4 values")},
      {"seasonally_adjusted_multiplicative", {floats({1, 2, 0, 3}), make_int(2), multiplicative},
       refused("the series must contain positive values only")},
      // m as the float 4.0 is 4; the flag alone picks the form.
      {"seasonal_indices_additive", {floats({1, 3, 2, 4}), make_float(2.0), additive},
       "{'indices': [-0.75, 0.75], 'first': -0.75}"},
      {"seasonal_indices_additive", {floats({1, 3, 2, 4}), make_int(2), multiplicative},
       "{'indices': [0.7058823529411765, 1.2941176470588236], 'first': 0.7058823529411765}"},
      // The smallest doubles keep their ratios in the series' own unit; a
      // season far below the other leaves an index that rounds to 0.
      {"seasonal_indices_multiplicative", {tiny, make_int(2), multiplicative}, "{'indices': [1.0, 1.0], 'first': 1.0}"},
      {"seasonally_adjusted_multiplicative", {tiny, make_int(2), multiplicative},
       "{'adjusted': [5e-324, 5e-324, 5e-324, 5e-324], 'last': 5e-324}"},
      {"seasonal_indices_multiplicative", {floats({1e-300, 1e300, 1e-300, 1e300, 1e-300, 1e300}), make_int(2),
                                           multiplicative},
       "{'indices': [0.0, 2.0], 'first': 0.0}"},
      {"seasonally_adjusted_multiplicative",
       {floats({1e-300, 1e300, 1e-300, 1e300, 1e-300, 1e300}), make_int(2), multiplicative},
       refused("the values of the series span too wide a range for a multiplicative decomposition in double "
               "precision: use the additive one, or a series whose values lie nearer each other")},
  });
  // The longest season, with two of them.
  std::vector<double> weekly;
  // 104 values are exactly two seasons of 52, the largest m accepted. The values start at 1 and
  // gain a tenth a step on top of the seasonal ramp, so they stay positive as the multiplicative
  // form requires.
  for (int t = 0; t < 104; ++t) weekly.push_back(1 + t % 52 + t / 10.0);
  const PyResult got = call_body("seasonal_indices_multiplicative",
                                 {make_float_list(weekly), make_int(52), multiplicative});
  // Stops the test on a refusal, since the next line dereferences the result.
  ASSERT_TRUE(got);
  // The first pair of the answer is the list of indices, one for each position in the season.
  EXPECT_EQ(seq_items(dict_pairs(*got)[0].second).size(), 52u);
}

// Additive indices and the adjusted series keep their digits at any level and
// in any unit; multiplicative ones move with the unit alone.
TEST(Decomposition, IndicesMoveWithTheSeries) {
  // Fixes the key and the form and leaves the series open, so that the same body can be run on the
  // series in other units and at other levels.
  const auto decomposed = [](const std::string& key, bool multiplicative) {
    return body_on(key, kSmallSeasons, {make_int(3), make_bool(multiplicative)});
  };
  // The number beside an output is the power of the unit it scales with. An additive index is a
  // difference, so a level added to the series cancels: 1, 3, 2, 4 taken ten times and raised by
  // 100 has indices -7.5 and 7.5.
  expect_moves_with_series("additive indices", decomposed("seasonal_indices_additive", false),
                           {{"indices", 1}, {"first", 1}}, kUnitsAndLevels);
  // Adjusted values keep the level as well as the unit: in the same example the first becomes 110
  // + 7.5 = 117.5, ten times 1.75 plus 100.
  expect_moves_with_series("additively adjusted", decomposed("seasonally_adjusted_additive", false),
                           {{"adjusted", kOnLevel}, {"last", kOnLevel}}, kUnitsAndLevels);
  // A ratio to trend has no unit, hence power 0. Only units are tried, because adding a level
  // changes the ratios themselves.
  expect_moves_with_series("multiplicative indices", decomposed("seasonal_indices_multiplicative", true),
                           {{"indices", 0}, {"first", 0}}, kUnits);
  // Dividing by an index without a unit leaves the adjusted value in the series' own unit, hence
  // power 1.
  expect_moves_with_series("multiplicatively adjusted", decomposed("seasonally_adjusted_multiplicative", true),
                           {{"adjusted", 1}, {"last", 1}}, kUnits);
}

// ---- interpolation ----

TEST(Interpolation, WorkedExamplesThroughTheFront) {
  // Linear at t0 = 8 is 4.7 + (4.1 - 4.7) * 3/5 = 4.34. The exponential form is linear in the
  // logarithms: halfway between 120 and 150 it gives their geometric mean, 134.164. Its expected
  // values have at most 12 significant digits, which is why it returns 0.7 at an end where the
  // linear form shows 0.7000000000000002. A repeated time is refused even when t0 lies in another
  // interval.
  const std::vector<FrontCase> cases = {
      {"linear_interpolation", R"({"t": "1, 2, 3, 4", "y": "10, 14, 13, 18", "t0": 2.5})",
       R"(SOLVED [["value",13.5,""]])"},
      {"linear_interpolation", R"({"t": "0, 5, 10", "y": "3.2, 4.7, 4.1", "t0": 8})",
       R"(SOLVED [["value",4.34,""]])"},
      // Both ends are inside; an inner observed time takes the interval to its right.
      {"linear_interpolation", R"({"t": "0, 5, 10", "y": "3.2, 4.7, 4.1", "t0": 0})",
       R"(SOLVED [["value",3.2,""]])"},
      {"linear_interpolation", R"({"t": "0, 5, 10", "y": "3.2, 4.7, 4.1", "t0": 5})",
       R"(SOLVED [["value",4.7,""]])"},
      // At the last time, y_(n-2) + (y_(n-1) - y_(n-2)).
      {"linear_interpolation", R"({"t": "0, 1", "y": "3.7, 0.7", "t0": 1})",
       R"(SOLVED [["value",0.7000000000000002,""]])"},
      {"linear_interpolation", R"({"t": "1, 2", "y": "-1, 4", "t0": 1.5})", R"(SOLVED [["value",1.5,""]])"},
      {"linear_interpolation", R"({"t": "2, 2, 3, 4", "y": "1, 2, 3, 4", "t0": 3})",
       "INVALID_INPUT Linear interpolation of a missing value: the times must be strictly increasing."},
      {"linear_interpolation", R"({"t": "0, 1", "y": "5, 5", "t0": 0.3})", R"(SOLVED [["value",5.0,""]])"},
      {"exponential_interpolation", R"({"t": "1, 2, 3, 4", "y": "100, 120, 150, 170", "t0": 2.5})",
       R"(SOLVED [["value",134.16407865,""]])"},
      {"exponential_interpolation", R"({"t": "2000, 2010", "y": "6.1, 6.9", "t0": 2004})",
       R"(SOLVED [["value",6.40822183331,""]])"},
      // Every value must be positive, also outside the interval of t0.
      {"exponential_interpolation", R"({"t": "1, 2, 3", "y": "1, 4, 0", "t0": 1.5})",
       "INVALID_INPUT Exponential (log-linear) interpolation: the values must contain positive values only."},
      {"exponential_interpolation", R"({"t": "2, 2, 3, 4", "y": "1, 2, 3, 4", "t0": 3})",
       "INVALID_INPUT Exponential (log-linear) interpolation: the times must be strictly increasing."},
      {"exponential_interpolation", R"({"t": "0, 1", "y": "3.7, 0.7", "t0": 1})", R"(SOLVED [["value",0.7,""]])"},
      {"exponential_interpolation", R"({"t": "0, 1, 2", "y": "3.7, 0.7, 2.9", "t0": 1})",
       R"(SOLVED [["value",0.7,""]])"},
      {"exponential_interpolation", R"({"t": "0, 1", "y": "5, 5", "t0": 0.6})", R"(SOLVED [["value",5.0,""]])"},
  };
  expect_answers(cases);
}

// The checks run in this order: finite times, finite values, equal lengths, at least two times,
// increasing times, a finite t0, t0 inside the range, and last, for the exponential form, positive
// values. Most rows carry a second fault that a later check would have named, so the sentence
// reveals the order.
TEST(Interpolation, RefusalsInTheirOrder) {
  // A well-formed pair of lists: the rows that use both fail on t0 alone, and the final one, with
  // t0 = 1 as an integer, returns the last value as the float 2.0.
  const PyValue t2 = floats({0, 1});
  const PyValue y2 = floats({1, 2});
  expect_bodies({
      {"linear_interpolation", {floats({0, kNaN}), floats({kNaN}), make_float(kNaN)},
       refused("the times must contain finite numbers only")},
      {"exponential_interpolation", {t2, make_list({make_float(1), make_bool(true)}), make_float(kNaN)},
       refused("the values must contain finite numbers only")},
      // Lengths are compared before the length of the times is measured.
      {"linear_interpolation", {floats({1}), y2, make_float(1)},
       refused("the times and the values must have the same length")},
      {"linear_interpolation", {floats({1}), floats({1}), make_float(1)}, refused("the times needs at least 2 values")},
      {"linear_interpolation", {floats({1, 0}), y2, make_float(kNaN)}, refused("the times must be strictly increasing")},
      {"linear_interpolation", {t2, y2, make_float(kInf)}, refused("the time t0 must be a finite number")},
      {"exponential_interpolation", {t2, floats({-1, 2}), make_bool(true)},
       refused("the time t0 must be a finite number")},
      // The range of t0 comes before the positivity of the values.
      {"exponential_interpolation", {t2, floats({-1, 2}), make_float(1.5)},
       refused("t0 must lie between the first and last time (no extrapolation)")},
      {"linear_interpolation", {t2, y2, make_int(1)}, "{'value': 2.0}"},
  });
}

// ---- the pack's documented questions ----

const std::set<std::string>& group_keys() {
  // Built once and returned by reference. The same set selects the documented questions and is
  // later compared with the keys met among them, so a key added here without a documented question
  // fails the test.
  static const std::set<std::string> keys = {
      "mean_forecast_error", "mean_absolute_error", "mean_squared_error", "root_mean_squared_error",
      "mean_absolute_percentage_error", "symmetric_mape", "mean_absolute_scaled_error",
      "seasonal_indices_additive", "seasonal_indices_multiplicative", "seasonally_adjusted_additive",
      "seasonally_adjusted_multiplicative", "linear_interpolation", "exponential_interpolation"};
  return keys;
}

// The documented questions that are not solved, with the inputs they read
// as: the outcome and the sentence the user sees.
TEST(AccuracyDecompositionGroup, DocumentedQuestionsThatAreRefusedOrNeedInput) {
  // Three actual values against two forecasts: each value is valid, so only the length check can
  // refuse.
  constexpr char kUnequal[] = R"({"y": "1, 2, 3", "f": "1, 2"})";
  // Leaves y out altogether, which asks for the input instead of reporting an invalid one.
  constexpr char kOnlyForecasts[] = R"({"f": "1, 2, 3"})";
  constexpr char kSameLength[] = "the actual values and the forecasts must have the same length.";
  // Builds the whole sentence, for example "NEEDS_INPUT mean_squared_error needs y (the actual
  // values). Example: solve('mean_squared_error', y='10, 12, 14, 13', f='11, 12, 13, 15')." The
  // key appears twice, and the example must match the documented one to the character.
  const auto needs = [](std::string key, std::string what, std::string example) {
    return "NEEDS_INPUT " + key + " needs " + what + ". Example: solve('" + key + "', " + example + ").";
  };
  const std::string errors_example = "y='10, 12, 14, 13', f='11, 12, 13, 15'";
  const std::string needs_y = "y (the actual values)";
  const std::string quarterly = "x='30, 21, 29, 31, 40, 30, 39, 41, 50, 39, 48, 51', m=4";
  const std::string needs_m = "m (season length)";
  // Each entry is a key, its inputs as JSON and the full sentence. The two outcomes are kept
  // apart: NEEDS_INPUT where an input is absent, INVALID_INPUT where all are present but break a
  // rule. A series of 8 values without m still asks for m, since the length needed cannot be known
  // before it.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"mean_squared_error", kUnequal, std::string("INVALID_INPUT Mean squared error: ") + kSameLength},
      {"mean_squared_error", kOnlyForecasts, needs("mean_squared_error", needs_y, errors_example)},
      {"root_mean_squared_error", kUnequal, std::string("INVALID_INPUT Root mean squared error: ") + kSameLength},
      {"root_mean_squared_error", kOnlyForecasts, needs("root_mean_squared_error", needs_y, errors_example)},
      {"mean_absolute_error", kUnequal, std::string("INVALID_INPUT Mean absolute error: ") + kSameLength},
      {"mean_absolute_error", kOnlyForecasts, needs("mean_absolute_error", needs_y, errors_example)},
      {"mean_forecast_error", kUnequal, std::string("INVALID_INPUT Mean forecast error (bias): ") + kSameLength},
      {"mean_forecast_error", kOnlyForecasts, needs("mean_forecast_error", needs_y, errors_example)},
      {"mean_absolute_percentage_error", kUnequal,
       std::string("INVALID_INPUT Mean absolute percentage error: ") + kSameLength},
      {"mean_absolute_percentage_error", kOnlyForecasts,
       needs("mean_absolute_percentage_error", needs_y, errors_example)},
      {"symmetric_mape", kUnequal, std::string("INVALID_INPUT Symmetric mean absolute percentage error: ") + kSameLength},
      {"symmetric_mape", kOnlyForecasts, needs("symmetric_mape", needs_y, errors_example)},
      {"mean_absolute_scaled_error", R"({"y": "15, 14, 16", "f": "14, 15, 15"})",
       needs("mean_absolute_scaled_error", "y_train (the training (in-sample) data)",
             "y_train='10, 12, 11, 14, 13', y='15, 14, 16', f='14, 15, 15'")},
      {"seasonal_indices_additive", R"({"x": "1, 2, 3, 4, 5", "m": 4})",
       "INVALID_INPUT Seasonal indices (additive decomposition): the series (two full seasons) needs at least 8 "
       "values."},
      {"seasonal_indices_additive", R"({"x": "1, 2, 3, 4, 5, 6, 7, 8"})",
       needs("seasonal_indices_additive", needs_m, quarterly)},
      {"seasonal_indices_multiplicative", R"({"x": "1, 2, 3, 4, 5", "m": 4})",
       "INVALID_INPUT Seasonal indices (multiplicative decomposition): the series (two full seasons) needs at least "
       "8 values."},
      {"seasonal_indices_multiplicative", R"({"x": "1, 2, 3, 4, 5, 6, 7, 8"})",
       needs("seasonal_indices_multiplicative", needs_m, quarterly)},
      {"seasonally_adjusted_additive", R"({"x": "1, 2, 3, 4, 5, 6"})",
       needs("seasonally_adjusted_additive", needs_m, quarterly)},
      {"seasonally_adjusted_multiplicative", R"({"x": "1, 2, 3, 4, 5, 6"})",
       needs("seasonally_adjusted_multiplicative", needs_m, quarterly)},
      {"linear_interpolation", R"({"t": "0, 5, 10", "y": "3.2, 4.7, 4.1", "t0": 12})",
       "INVALID_INPUT Linear interpolation of a missing value: t0 must lie between the first and last time (no "
       "extrapolation)."},
      {"exponential_interpolation", R"({"t": "1, 2", "y": "-1, 4", "t0": 1.5})",
       "INVALID_INPUT Exponential (log-linear) interpolation: the values must contain positive values only."},
  };
  // Parses the inputs and compares the complete outcome; the key is printed on failure because
  // many sentences are shared between procedures.
  for (const auto& [key, inputs, expected] : cases) EXPECT_EQ(outcome_of(key, *parse_json(inputs)), expected) << key;
}

// The outputs of the documented questions are those of the worked examples
// above; here every form of the group's keys, and each of its checks, is
// solved.
TEST(AccuracyDecompositionGroup, DocumentedQuestionsAreSolved) {
  // Keyed by the exact wording of a documented question. Only the questions listed here have their
  // digits compared; the others need only be solved, so rewording a question in the documentation
  // means changing its entry here too.
  const std::map<std::string, std::string> stated = {
      {"Find the MSE for actual values [10, 12, 14, 13] and forecasts [11, 12, 13, 15].",
       R"(SOLVED [["mse",1.5,""],["n",4,""]])"},
      {"Compute the root mean squared error for actual values [102.5, 98.0, 110.2, 105.7, 99.9] and forecasts "
       "[100.0, 101.0, 107.5, 104.0, 103.2].",
       R"(SOLVED [["rmse",2.695180884467683,""],["n",5,""]])"},
      {"Find the MASE for training data [10, 12, 11, 14, 13], actual values [15, 14, 16] and forecasts [14, 15, 15].",
       R"(SOLVED [["mase",0.5714285714285714,""],["mae",1.0,""],["scale",1.75,""]])"},
      {"Compute the mean absolute scaled error with seasonal period 3 for training data [20, 30, 25, 22, 31, 27], "
       "actual values [24, 33] and forecasts [23, 30].",
       R"(SOLVED [["mase",1.2,""],["mae",2.0,""],["scale",1.6666666666666667,""]])"},
      {"Compute the additive seasonal indices with season length 3 of [10, 14, 9, 11, 15, 10, 12, 16, 11].",
       R"(SOLVED [["indices",[-0.6666666666666661,3.0,-2.333333333333334],""],["first",-0.6666666666666661,""]])"},
      {"Seasonally adjust the quarterly series [30, 21, 29, 31, 40, 30, 39, 41, 50, 39, 48, 51] using additive "
       "decomposition.",
       R"(SOLVED [["adjusted",[23.515625,27.453125,28.828125,31.203125,33.515625,36.453125,38.828125,41.203125,43.515625,45.453125,47.828125,51.203125],""],["last",51.203125,""]])"},
      {"Use exponential interpolation for the value at t = 2004 given years [2000, 2010] and values [6.1, 6.9].",
       R"(SOLVED [["value",6.40822183331,""]])"},
      {"Interpolate the missing value at t = 8 given times [0, 5, 10] and values [3.2, 4.7, 4.1].",
       R"(SOLVED [["value",4.34,""]])"},
  };
  // Collects the keys that the documented forms really exercise, for the comparison with the whole
  // group after the loop.
  std::set<std::string> seen;
  // Counts the matches by wording. Without it, a question that had been reworded would skip its
  // comparison unnoticed.
  std::size_t stated_seen = 0;
  for (const Json* form : documented_forms(group_keys())) {
    const std::string& key = form->find("key")->as_string();
    seen.insert(key);
    const std::string& question = form->find("q")->as_string();
    // The outcome recorded with the form is checked first, apart from the one computed below, so a
    // failure tells a wrong record from a wrong answer.
    EXPECT_EQ(form->find("outcome")->as_string(), "SOLVED") << question;
    // Solves from the inputs stored with the form; the question's text serves here only as a label
    // and as the key into the stated answers.
    const std::string answer = outcome_of(key, *form->find("inputs"));
    // The first six characters are the word SOLVED, which leaves the outputs that follow out of
    // this comparison.
    EXPECT_EQ(answer.substr(0, 6), "SOLVED") << question << ": " << answer;
    if (const auto it = stated.find(question); it != stated.end()) {
      EXPECT_EQ(answer, it->second) << question;
      ++stated_seen;
    }
    expect_variants_solved(*form);
  }
  // Equality catches both directions: a key of the group without a documented question, and a form
  // returned for a key outside the group.
  EXPECT_EQ(seen, group_keys());
  // Fails if a stated question was never met, and also if one was met twice.
  EXPECT_EQ(stated_seen, stated.size());
}

// ---- the CPython transcription ----

// Worked examples, edges and random data: the repr of the answer (or the
// error's kind and message) and the number of work-budget steps, exactly; the
// arguments are left as they were.
TEST(AccuracyDecompositionGroup, MatchesTheCPythonTranscriptionBitForBit) {
  // Each row holds a recorded case, and the comparison is exact, so even a reordered sum that
  // changes one last bit, or a step more on the work budget, shows up as a difference.
  const std::vector<Json> rows = golden_rows("accuracy_decomposition/cases.jsonl");
  // Without this a missing or truncated file would leave the loop below with little or nothing to
  // check, and the test would pass.
  ASSERT_GT(rows.size(), 500u) << "missing golden file";
  for (const Json& c : rows) expect_as_recorded(c);
}

// ---- outside libraries ----

// numpy's means of the error arrays, statsmodels' seasonal_decompose and
// numpy.interp, through the solving front: within 1e-12 of the larger size of
// the two values and the row's scale (the data's size where a cancellation
// may decide the last digits, ten times the value where ours is rounded to 12
// digits).
TEST(AccuracyDecompositionGroup, AgreesWithNumpyAndStatsmodels) {
  // These libraries sum in their own order, so the last digits may differ and a tolerance replaces
  // the exact comparison made with the transcription.
  const std::vector<Json> rows = golden_rows("accuracy_decomposition/outside.jsonl");
  // Guards against a missing or shortened file, as above, and stops before the loop.
  ASSERT_GE(rows.size(), 200u) << "missing golden file";
  // The row's scale sets a floor under the tolerance: at scale 1000, two values near 0.001 may
  // differ by 1e-9, since 1e-12 is taken of the larger number. Without it a result left over from
  // a cancellation would be held to digits that the data do not determine.
  for (const Json& c : rows) expect_outputs_close(c, *c.find("scale")->number_as_double());
}

}  // namespace
}  // namespace time_series
