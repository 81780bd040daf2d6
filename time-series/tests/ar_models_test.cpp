// The AR and ARIMA model procedures: worked examples and refusals through the
// solving front, the bodies alone where the front refuses first, the
// documented questions, agreement bit for bit and step for step with a CPython
// transcription (tools/golden_ar_models.py), and spot checks against
// statsmodels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "procedure_test_support.h"
#include "unit_and_level_support.h"

namespace time_series {
namespace {

using namespace testing;

// ---- quadratic lag polynomials ----

TEST(QuadraticLags, RootModuliThroughTheFront) {
  // The modulus reported is that of the larger root of z^2 - phi1 z - phi2, so the process is
  // stationary when it is below 1. For 0.5 and 0.3 the discriminant is 0.25 + 1.2 = 1.45 and the
  // root (0.5 + 1.204159) / 2 = 0.85208. A complex pair has modulus sqrt(-phi2), as in sqrt(0.8) =
  // 0.89443 for 1.2 and -0.8. The MA rows use z^2 + theta1 z + theta2 instead, which is why 0.5
  // and 0.3 give a complex pair there with modulus sqrt(0.3) = 0.54772.
  expect_answers({
      {"ar2_stationarity", R"({"phi1": "0.5", "phi2": "0.3"})",
       R"(stationary="yes" max_modulus=0.8520797289396148 roots="real")"},
      {"ar2_stationarity", R"({"phi1": "1.2", "phi2": "-0.8"})",
       R"(stationary="yes" max_modulus=0.8944271909999159 roots="complex")"},
      {"ar2_stationarity", R"({"phi1": "0.6", "phi2": "0.5"})",
       R"(stationary="no" max_modulus=1.0681145747868608 roots="real")"},
      {"ar2_stationarity", R"({"phi1": "0.92", "phi2": "0.5"})",
       R"(stationary="no" max_modulus=1.3035638683585258 roots="real")"},
      // Unit roots are not stationary, real or complex.
      {"ar2_stationarity", R"({"phi1": "0.5", "phi2": "0.5"})", R"(stationary="no" max_modulus=1.0 roots="real")"},
      {"ar2_stationarity", R"({"phi1": "0", "phi2": "-1"})", R"(stationary="no" max_modulus=1.0 roots="complex")"},
      // A zero discriminant counts as real; ints become floats.
      {"ar2_stationarity", R"({"phi1": "1", "phi2": "-0.25"})", R"(stationary="yes" max_modulus=0.5 roots="real")"},
      {"ar2_stationarity", R"({"phi1": "1", "phi2": "0"})", R"(stationary="no" max_modulus=1.0 roots="real")"},
      // The same numbers differ by the MA sign convention.
      {"ma2_invertibility", R"({"theta1": "0.5", "theta2": "0.3"})",
       R"(invertible="yes" max_modulus=0.5477225575051661 roots="complex")"},
      {"ma2_invertibility", R"({"theta1": "-1.5", "theta2": "0.9"})",
       R"(invertible="yes" max_modulus=0.9486832980505138 roots="complex")"},
      {"ma2_invertibility", R"({"theta1": "-2.16", "theta2": "0.9"})",
       R"(invertible="no" max_modulus=1.5961395160225578 roots="real")"},
      {"ma2_invertibility", R"({"theta1": "0", "theta2": "1"})", R"(invertible="no" max_modulus=1.0 roots="complex")"},
  }, AnswerText::Named);
  // These rows pass typed values by position, which lets them tell a bool from a number: true is
  // refused, not read as 1. The row with both NaN and infinity fixes the order of the checks,
  // since the message must name phi1 even though phi2 is bad as well.
  expect_refusals({
      {"ar2_stationarity", {make_bool(true), f(0.3)}, "phi1 must be a finite number"},
      {"ar2_stationarity", {f(kNaN), f(kInf)}, "phi1 must be a finite number"},
      {"ar2_stationarity", {f(0.5), make_str("0.3")}, "phi2 must be a finite number"},
      {"ma2_invertibility", {f(kInf), f(0.3)}, "theta1 must be a finite number"},
      {"ma2_invertibility", {f(0.5), f(kNaN)}, "theta2 must be a finite number"},
  });
}

// ---- AR(2) theoretical autocorrelations ----

TEST(Ar2TheoreticalAcf, RecursionThroughTheFront) {
  const std::string name = "Theoretical autocorrelations of an AR(2) process";
  // One sentence covers several causes among the rows below: a real root outside the unit circle,
  // a root on it, and phi2 of 1 or -1.
  const std::string not_stationary = invalid(name, "the AR(2) process must be stationary");
  // Two rows share this text, one without K and one with K = 5, which pins 5 as the default number
  // of lags. The recursion starts at rho1 = phi1 / (1 - phi2) = 0.5 / 0.7 = 0.7142857, then rho2 =
  // 0.5 * 0.7142857 + 0.3 = 0.6571429 and rho3 = 0.5 * 0.6571429 + 0.3 * 0.7142857 = 0.5428571.
  const std::string five = "acf=[0.7142857142857143,0.6571428571428571,0.5428571428571428,0.4685714285714285,"
                           "0.39714285714285713] rho1=0.7142857142857143";
  // Each later lag is phi1 rho(k-1) + phi2 rho(k-2) with rho(0) = 1. For 1.0 and -0.5 that gives 1
  // / 1.5 = 0.6667, then 0.6667 - 0.5 = 0.1667, 0.1667 - 0.3333 = -0.1667 and -0.1667 - 0.0833 =
  // -0.25. With phi1 = 0 the odd lags vanish and the even ones are powers of phi2. The row with
  // phi2 = 1 matters because 1 - phi2 is the divisor of rho1: the stationarity refusal has to come
  // before that division.
  expect_answers({
      {"ar2_theoretical_acf", R"({"phi1": "0.5", "phi2": "0.3"})", five},
      {"ar2_theoretical_acf", R"({"phi1": "0.5", "phi2": "0.3", "K": "5"})", five},
      {"ar2_theoretical_acf", R"({"phi1": "1.0", "phi2": "-0.5", "K": "4"})",
       "acf=[0.6666666666666666,0.16666666666666663,-0.16666666666666669,-0.25] rho1=0.6666666666666666"},
      {"ar2_theoretical_acf", R"({"phi1": "1.47", "phi2": "-0.5", "K": "4"})",
       "acf=[0.98,0.9405999999999999,0.8926819999999998,0.8419425399999996] rho1=0.98"},
      {"ar2_theoretical_acf", R"({"phi1": "0.5", "phi2": "0.3", "K": "1"})",
       "acf=[0.7142857142857143] rho1=0.7142857142857143"},
      {"ar2_theoretical_acf", R"({"phi1": "0", "phi2": "0.5"})", "acf=[0.0,0.5,0.0,0.25,0.0] rho1=0.0"},
      {"ar2_theoretical_acf", R"({"phi1": "0.79", "phi2": "0.3"})", not_stationary},
      {"ar2_theoretical_acf", R"({"phi1": "0.5", "phi2": "0.6"})", not_stationary},
      {"ar2_theoretical_acf", R"({"phi1": "0.5", "phi2": "0.5"})", not_stationary},
      {"ar2_theoretical_acf", R"({"phi1": "0.2", "phi2": "1"})", not_stationary},
      {"ar2_theoretical_acf", R"({"phi1": "0.2", "phi2": "-1"})", not_stationary},
      {"ar2_theoretical_acf", R"({"phi1": "0.5", "phi2": "0.3", "K": "501"})",
       invalid(name, "the number of lags K must be at most 500")},
  }, AnswerText::Named);
  // The smallest K is 1, as lag 0 is not part of the list. A fractional K is refused and not
  // truncated, and a bool does not pass for the whole number 1.
  expect_refusals({
      // The root test comes before K is looked at.
      {"ar2_theoretical_acf", {f(0.5), f(0.6), i(0)}, "the AR(2) process must be stationary"},
      {"ar2_theoretical_acf", {f(0.5), f(0.3), i(0)}, "the number of lags K must be at least 1"},
      {"ar2_theoretical_acf", {f(0.5), f(0.3), f(4.5)}, "the number of lags K must be a whole number"},
      {"ar2_theoretical_acf", {f(0.5), f(0.3), make_bool(true)}, "the number of lags K must be a whole number"},
      {"ar2_theoretical_acf", {f(kNaN), f(0.3), i(3)}, "phi1 must be a finite number"},
  });
  // Called directly, the body takes a whole float such as 2.0 as K and integer coefficients, and
  // still answers in floats: the list holds 0.0, not 0. White noise, with both coefficients 0, is
  // a valid process whose autocorrelations are all zero.
  expect_bodies({
      {"ar2_theoretical_acf", {i(0), i(0), f(2.0)}, "{'acf': [0.0, 0.0], 'rho1': 0.0}"},
  });
}

// ---- AR(1) properties and forecast ----

TEST(Ar1, PropertiesThroughTheFront) {
  const std::string name = "Mean, variance and autocorrelation of an AR(1) process";
  // The mean is c / (1 - phi), the variance sigma2 / (1 - phi^2), the autocorrelation phi^k, and
  // the autocovariance the product of the last two. For phi = 0.6, sigma2 = 4 and c = 2 these are
  // 2 / 0.4 = 5, 4 / 0.64 = 6.25, 0.6 and 3.75. Rows that leave out k or c pin the defaults 1 and
  // 0. At k = 0 the autocorrelation is 1 and the autocovariance equals the variance.
  expect_answers({
      {"ar1_properties", R"({"phi": "0.6", "sigma2": "4", "c": "2"})", "mean=5.0 variance=6.25 acf_k=0.6 acov_k=3.75"},
      {"ar1_properties", R"({"phi": "0.92", "sigma2": "4", "c": "2"})",
       "mean=25.000000000000014 variance=26.041666666666675 acf_k=0.92 acov_k=23.958333333333343"},
      {"ar1_properties", R"({"phi": "-0.5", "sigma2": "1", "k": "3"})",
       "mean=0.0 variance=1.3333333333333333 acf_k=-0.125 acov_k=-0.16666666666666666"},
      {"ar1_properties", R"({"phi": "-0.79", "sigma2": "1", "k": "3"})",
       "mean=0.0 variance=2.660281989890929 acf_k=-0.49303900000000006 acov_k=-1.311622772013834"},
      {"ar1_properties", R"({"phi": "0.4", "sigma2": "2", "k": "0", "c": "1"})",
       "mean=1.6666666666666667 variance=2.380952380952381 acf_k=1.0 acov_k=2.380952380952381"},
      {"ar1_properties", R"({"phi": "0", "sigma2": "3", "k": "2", "c": "5"})",
       "mean=5.0 variance=3.0 acf_k=0.0 acov_k=0.0"},
      {"ar1_properties", R"({"phi": "1.1", "sigma2": "1"})", invalid(name, "|phi| must be less than 1 (stationarity)")},
      // phi is refused before sigma2 is looked at.
      {"ar1_properties", R"({"phi": "1", "sigma2": "0"})", invalid(name, "|phi| must be less than 1 (stationarity)")},
      {"ar1_properties", R"({"phi": "0.5", "sigma2": "0"})", invalid(name, "the innovation variance must be positive")},
      {"ar1_properties", R"({"phi": "0.5", "sigma2": "1", "k": "501"})",
       invalid(name, "the lag k must be at most 500")},
  }, AnswerText::Named);
  // The positional order is phi, sigma2, k, c. A NaN variance must be reported as not finite and
  // not as failing the positivity test, so the finite check has to run first. The lag starts at 0
  // here, unlike K of the AR(2) autocorrelations, which starts at 1.
  expect_refusals({
      {"ar1_properties", {f(-1.0), f(1), i(1), f(0)}, "|phi| must be less than 1 (stationarity)"},
      {"ar1_properties", {f(0.5), f(kNaN), i(1), f(0)}, "the innovation variance must be a finite number"},
      {"ar1_properties", {f(0.5), f(1), f(2.5), f(0)}, "the lag k must be a whole number"},
      {"ar1_properties", {f(0.5), f(1), i(-1), f(0)}, "the lag k must be at least 0"},
      {"ar1_properties", {f(0.5), f(1), i(1), f(kInf)}, "the constant must be a finite number"},
  });
  // An integer sigma2 and c and a whole float k are accepted together, and each output is a float:
  // the mean is 1 / 0.5 = 2.0, the autocorrelation 0.5^3 = 0.125 and the variance 1 / 0.75 =
  // 1.3333.
  expect_bodies({
      {"ar1_properties", {f(0.5), i(1), f(3.0), i(1)},
       "{'mean': 2.0, 'variance': 1.3333333333333333, 'acf_k': 0.125, 'acov_k': 0.16666666666666666}"},
  });
}

// The point forecast is mu + phi^h (x - mu), so the distance from the mean shrinks by phi at each
// step: 50 + 0.343 * 8 = 52.744 for phi = 0.7 and h = 3. With sigma2 given, the variance is sigma2
// (1 - phi^(2h)) / (1 - phi^2) and the limits lie 1.96 standard deviations, to two decimals, on
// either side of the forecast.
TEST(Ar1, ForecastThroughTheFront) {
  const std::string name = "AR(1) forecast towards the mean";
  const std::string not_stationary = invalid(name, "|phi| must be less than 1 (stationarity)");
  // Rows without sigma2 expect the forecast alone, and the row without h gets one step: 50 + 0.7 *
  // 8 = 55.6. With phi = -0.4, h = 2 and sigma2 = 4 the forecast is 1 + 0.16 * 1.5 = 1.24 and the
  // variance 4 (1 + 0.16) = 4.64, whose root 2.15407 times 1.95996 gives the half width 4.22189. A
  // phi of 0.999999 is still accepted, while exactly 1 or -1 is refused, so the bound on |phi| is
  // strict and has no tolerance.
  expect_answers({
      {"ar1_forecast", R"({"x": "58", "phi": "0.7", "mu": "50", "h": "3"})", "forecast=52.744"},
      {"ar1_forecast", R"({"x": "58", "phi": "0.7", "mu": "50"})", "forecast=55.6"},
      {"ar1_forecast", R"({"x": "2.5", "phi": "-0.4", "mu": "1", "h": "2", "sigma2": "4"})",
       "forecast=1.24 variance=4.64 lower=-2.98189162912 upper=5.46189162912"},
      {"ar1_forecast", R"({"x": "2.5", "phi": "-0.65", "mu": "1", "h": "2", "sigma2": "4"})",
       "forecast=1.63375 variance=5.69 lower=-3.04149338294 upper=6.30899338294"},
      {"ar1_forecast", R"({"x": "58", "phi": "0.999999", "mu": "50", "h": "2"})", "forecast=57.999984"},
      // phi = 0: the mean, and the interval mu -/+ z sqrt(sigma2).
      {"ar1_forecast", R"({"x": "7", "phi": "0", "mu": "3", "h": "5", "sigma2": "2"})",
       "forecast=3.0 variance=2.0 lower=0.228192351301 upper=5.7718076487"},
      // phi ** h underflows to 0.0.
      {"ar1_forecast", R"({"x": "58", "phi": "0.9", "mu": "50", "h": "100000"})", "forecast=50.0"},
      {"ar1_forecast", R"({"x": "58", "phi": "1.3", "mu": "50", "h": "3"})", not_stationary},
      {"ar1_forecast", R"({"x": "58", "phi": "1", "mu": "50"})", not_stationary},
      {"ar1_forecast", R"({"x": "58", "phi": "-1", "mu": "50"})", not_stationary},
      {"ar1_forecast", R"({"x": "58", "phi": "0.9", "mu": "50", "h": "100001"})",
       invalid(name, "the horizon h must be at most 100000")},
      {"ar1_forecast", R"({"x": "58", "phi": "0.5", "mu": "50", "sigma2": "0"})",
       invalid(name, "the innovation variance must be positive")},
      {"ar1_forecast", R"({"x": "58", "phi": "0.5", "mu": "50", "sigma2": "-2"})",
       invalid(name, "the innovation variance must be positive")},
  }, AnswerText::Named);
  // The positional calls below need a value in every place, and None in the last one stands for a
  // sigma2 that is not given.
  const PyValue none = make_none();
  // The first two rows fix the order of the checks. With phi = 1.3 and h = 0 the sentence is about
  // phi, so the stationarity test precedes the horizon test. With phi = 1.3 and a NaN mean it is
  // about the mean, so the numbers are checked to be finite before phi is checked for its range.
  // Changing either order changes which sentence a caller with two bad inputs sees.
  expect_refusals({
      {"ar1_forecast", {f(58), f(1.3), f(50), i(0), none}, "|phi| must be less than 1 (stationarity)"},
      {"ar1_forecast", {f(58), f(1.3), f(kNaN), i(1), none}, "the mean must be a finite number"},
      {"ar1_forecast", {make_bool(false), f(0.5), f(50), i(1), none}, "the last value must be a finite number"},
      {"ar1_forecast", {f(58), f(kInf), f(50), i(1), none}, "phi must be a finite number"},
      {"ar1_forecast", {f(58), f(0.5), f(50), i(0), none}, "the horizon h must be at least 1"},
      {"ar1_forecast", {f(58), f(0.5), f(50), f(2.5), none}, "the horizon h must be a whole number"},
      {"ar1_forecast", {f(58), f(0.5), f(50), i(1), f(kNaN)}, "the innovation variance must be a finite number"},
  });
  // Integer x and mu and a whole float horizon must give the same 52.744 as the float inputs used
  // through the front.
  expect_bodies({
      {"ar1_forecast", {i(58), f(0.7), i(50), f(3.0), none}, "{'forecast': 52.744}"},
  });
}

// ---- AR(p) and ARIMA(p,1,0) forecasts ----

TEST(ArForecasts, RecursionsThroughTheFront) {
  const std::string ar = "Forecasts of an AR(p) model";
  const std::string arima = "Forecasts of an ARIMA(p,1,0) model";
  // This sentence belongs to the ARIMA procedure alone: the plain AR forecast answers for
  // coefficients such as 1.2, which the ARIMA forecast refuses.
  const std::string not_stationary =
      invalid(arima, "the AR part must be stationary (every root outside the unit circle)");
  // The first coefficient goes with the latest value, and each forecast is fed back as the newest
  // lag. From 10, 11, 12 with 0.5, 0.2 and constant 1: 1 + 6 + 2.2 = 9.2, then 1 + 4.6 + 2.4 =
  // 8.0, then 1 + 4 + 1.84 = 6.84. The ARIMA rows run the same recursion on the differences and
  // add the results to the last value: after 104, 108 the difference 4 becomes 1.6, 0.64, 0.256
  // and the levels 109.6, 110.24, 110.496. The single forecast is the last entry of the list.
  expect_answers({
      {"ar_forecast", R"({"x": "10, 11, 12", "phi": "0.5, 0.2", "c": "1", "h": "3"})",
       "forecasts=[9.2,8.0,6.84] forecast=6.84"},
      {"ar_forecast", R"({"x": "4.0, 5.5", "phi": "0.8", "h": "2"})",
       "forecasts=[4.4,3.5200000000000005] forecast=3.5200000000000005"},
      // No stationarity test: an explosive path is forecast as it is.
      {"ar_forecast", R"({"x": "3", "phi": "1.2", "h": "4"})",
       "forecasts=[3.5999999999999996,4.319999999999999,5.183999999999999,6.220799999999999] "
       "forecast=6.220799999999999"},
      {"ar_forecast", R"({"x": "1, 2", "phi": "0.5, 0.5"})", "forecasts=[1.5] forecast=1.5"},
      {"ar_forecast", R"({"x": "1, 2", "phi": "0.5", "c": "2", "h": "3"})", "forecasts=[3.0,3.5,3.75] forecast=3.75"},
      {"ar_forecast", R"({"x": "2", "phi": "0.5, 0.5"})", invalid(ar, "the series needs at least p values")},
      {"ar_forecast", R"({"x": "1, 2", "phi": "0.5", "h": "501"})", invalid(ar, "the horizon h must be at most 500")},
      {"arima_p10_forecast", R"({"x": "100, 102, 105, 104, 108", "phi": "0.4", "h": "3"})",
       "forecasts=[109.6,110.24,110.496] forecast=110.496"},
      {"arima_p10_forecast", R"({"x": "50, 51, 53, 52, 55, 57", "phi": "0.5, -0.2", "h": "2"})",
       "forecasts=[57.4,57.199999999999996] forecast=57.199999999999996"},
      {"arima_p10_forecast", R"({"x": "1, 2, 4, 7", "phi": "0.999", "h": "2"})",
       "forecasts=[9.997,12.991003] forecast=12.991003"},
      // Exactly p + 2 values; phi = 0 adds no drift.
      {"arima_p10_forecast", R"({"x": "1, 2, 3, 5", "phi": "0.3, 0.2", "h": "2"})",
       "forecasts=[5.8,6.4399999999999995] forecast=6.4399999999999995"},
      {"arima_p10_forecast", R"({"x": "4, 6, 9", "phi": "0", "h": "3"})", "forecasts=[9.0,9.0,9.0] forecast=9.0"},
      {"arima_p10_forecast", R"({"x": "1, 2, 4, 7", "phi": "1.2"})", not_stationary},
      {"arima_p10_forecast", R"({"x": "1, 2, 4, 7", "phi": "1.0"})", not_stationary},
      // The length test before the root test, the horizon before both.
      {"arima_p10_forecast", R"({"x": "1, 2, 3", "phi": "1.5, 0.2"})",
       invalid(arima, "the series needs at least p + 2 values")},
      {"arima_p10_forecast", R"({"x": "1, 2, 3, 5", "phi": "1.5, 0.2", "h": "501"})",
       invalid(arima, "the horizon h must be at most 500")},
  }, AnswerText::Named);
  // The finite check applies to each element of a list, so one bool or one NaN refuses the whole
  // list, and its sentence says whether the series or the coefficients were at fault.
  expect_refusals({
      {"ar_forecast", {make_list({f(1), make_bool(true)}), floats({0.5}), f(0), i(1)},
       "the series must contain finite numbers only"},
      {"ar_forecast", {floats({1, 2}), floats({kNaN}), f(0), i(1)},
       "the coefficients must contain finite numbers only"},
      {"ar_forecast", {floats({1, 2}), floats({0.5}), make_str("1"), i(1)}, "the constant must be a finite number"},
      {"ar_forecast", {floats({1, 2}), floats({0.5}), f(0), i(0)}, "the horizon h must be at least 1"},
      {"arima_p10_forecast", {floats({1, 2, kInf}), floats({0.5}), i(1)},
       "the series must contain finite numbers only"},
      {"arima_p10_forecast", {floats({1, 2, 3}), floats({0.5}), f(1.5)}, "the horizon h must be a whole number"},
  });
  // An empty coefficient list given straight to the body leaves only the constant, so each step is
  // 1.5. The ARIMA row has integer lists and a zero coefficient: the differences forecast as 0 and
  // the level stays at the last value, returned as the float 4.0.
  expect_bodies({
      {"ar_forecast", {floats({1, 2}), floats({}), f(1.5), i(2)}, "{'forecasts': [1.5, 1.5], 'forecast': 1.5}"},
      {"arima_p10_forecast", {make_list({i(1), i(2), i(4)}), make_list({i(0)}), i(1)},
       "{'forecasts': [4.0], 'forecast': 4.0}"},
  });
}

// ---- AR least squares and Yule-Walker estimates ----

TEST(ArEstimation, FitsThroughTheFront) {
  const std::string ols = "AR(p) estimation by conditional least squares";
  const std::string yw = "AR(p) estimation by Yule-Walker";
  // The condition n - p > p + 2 is the same as n >= 2p + 3. For p = 2, seven values pass since 5 >
  // 4, while six fail since 4 > 4 is false.
  const std::string too_few = invalid(ols, "too few observations: need n - p > p + 2");
  // Least squares regresses x_t on a constant and p lags over n - p rows, and sigma2 is the
  // residual sum of squares divided by n - p, with no correction for the fitted parameters. In the
  // first row that is 22.6354 / 9 = 2.51505. Yule-Walker divides the autocovariances by n instead:
  // for 1, 3, 2, 4 the variance is 5 / 4 = 1.25 and the autocorrelations are -0.35 and 0.3, so
  // phi2 = (0.3 - 0.1225) / 0.8775 = 0.20228. A straight line is collinear because one lag is the
  // other plus a constant.
  expect_answers({
      {"ar_least_squares", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10, 9, 12", "p": "1"})",
       "const=3.5625000000000013 phi=[0.6354166666666665] phi1=0.6354166666666665 sigma2=2.515046296296296"},
      {"ar_least_squares", R"({"x": "3.1, 2.4, 3.9, 3.3, 4.6, 3.8, 5.0, 4.1, 5.6, 4.9, 6.2, 5.1", "p": "2"})",
       "const=1.2332106904288893 phi=[-0.08029317028950547,0.925914839174237] phi1=-0.08029317028950547 "
       "sigma2=0.030467319099144314"},
      // n = 2p + 3 is the shortest series.
      {"ar_least_squares", R"({"x": "1, 5, 2, 7, 3, 8, 4", "p": "2"})",
       "const=1.9999999999999964 phi=[-0.13594470046082913,0.9665898617511524] phi1=-0.13594470046082913 "
       "sigma2=0.08778801843317989"},
      {"ar_least_squares", R"({"x": "1, 5, 2, 7, 3, 8", "p": "2"})", too_few},
      {"ar_least_squares", R"({"x": "1, 2, 3, 2, 1", "p": "3"})", too_few},
      {"ar_least_squares", R"({"x": "1, 2, 3, 4, 5, 6, 7, 8", "p": "2"})",
       invalid(ols, "the regressors are collinear")},
      {"ar_least_squares", R"({"x": "3, 3, 3, 3, 3, 3", "p": "1"})", invalid(ols, "the regressors are collinear")},
      {"ar_yule_walker", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10, 9, 12", "p": "2"})",
       "phi=[0.21521751734534134,0.40165819531144314] phi1=0.21521751734534134 sigma2=3.7676572289971593"},
      {"ar_yule_walker", R"({"x": "1.2, 0.8, 1.5, 1.1, 1.9, 1.4, 2.0, 1.6", "p": "1"})",
       "phi=[-0.0111141602634467] phi1=-0.0111141602634467 sigma2=0.1423261670511457"},
      {"ar_yule_walker", R"({"x": "1, 3, 2, 4", "p": "2"})",
       "phi=[-0.2792022792022792,0.20227920227920226] phi1=-0.2792022792022792 sigma2=1.051994301994302"},
      {"ar_yule_walker", R"({"x": "1, 3, 2, 4", "p": "3"})", invalid(yw, "the order p must be less than n - 1")},
      {"ar_yule_walker", R"({"x": "2, 2, 2, 2", "p": "1"})", invalid(yw, "the series must not be constant")},
      // Near 1e-160 sigma^2 is a subnormal double, the one nearest the exact
      // value, and phi is exact to the last place.
      {"ar_yule_walker", R"({"x": "2.3e-160, 1.1e-160, 4.7e-160, 3.2e-160, 5.9e-160, 2.8e-160, 6.1e-160, 3.3e-160", "p": "1"})",
       "phi=[-0.2609995356396563] phi1=-0.2609995356396563 sigma2=2.5084e-320"},
      // Not constant: the coefficients fit, but sigma^2, near 1e-400, has no double.
      {"ar_yule_walker", R"({"x": "1e-200, 2e-200, 3e-200, 5e-200", "p": "1"})",
       invalid(yw, "the values are too small for this computation in double precision: rescale the series")},
  }, AnswerText::Named);
  // This short series is valid in itself, so the rows that use it can fail only on the order.
  const PyValue x = floats({1, 3, 2, 4});
  // Least squares reports a bad order before it counts observations: three values with p = 11 are
  // far too few, yet the sentence is about the limit of 10. Yule-Walker works the other way round
  // and judges the series first, so its rows about the order need a series that passes the checks
  // on length, finite values and variation.
  expect_refusals({
      {"ar_least_squares", {floats({1, 2, kNaN}), i(1)}, "the series must contain finite numbers only"},
      {"ar_least_squares", {floats({1, 2, 3}), i(0)}, "the order p must be at least 1"},
      {"ar_least_squares", {floats({1, 2, 3}), i(11)}, "the order p must be at most 10"},
      {"ar_least_squares", {floats({1, 2, 3}), f(1.5)}, "the order p must be a whole number"},
      {"ar_yule_walker", {floats({1, 3, 2}), i(1)}, "the series needs at least 4 values"},
      {"ar_yule_walker", {floats({1, 3, kInf, 4}), i(1)}, "the series must contain finite numbers only"},
      {"ar_yule_walker", {x, i(0)}, "the order p must be at least 1"},
      {"ar_yule_walker", {x, i(11)}, "the order p must be at most 10"},
      {"ar_yule_walker", {x, make_bool(true)}, "the order p must be a whole number"},
      // The series is checked before the order.
      {"ar_yule_walker", {floats({2, 2, 2, 2}), i(0)}, "the series must not be constant"},
  });
}

// {name: value} of an AR(2) estimate, the coefficient list as phi[0], phi[1].
std::map<std::string, double> estimate(std::string_view key, const std::vector<double>& x) {
  // The order is fixed at 2, which callers rely on when they look up phi[0] and phi[1]. The body
  // is called directly, so the numbers come back as doubles and not as answer text.
  const PyResult got = call_body(key, {floats(x), i(2)});
  EXPECT_TRUE(got) << key << " " << shown(got);
  std::map<std::string, double> out;
  // A refused fit has already been recorded as a failure above, and the empty map only avoids
  // reading a missing result. A caller that then uses at() on it gets an exception, not a silent
  // zero.
  if (!got) return out;
  // A list value is spread over indexed names and a plain number keeps its own, so a caller can
  // compare each output by name in a single loop.
  for (const auto& [name, value] : dict_pairs(*got)) {
    const std::string& text = str_text(name);
    if (value.is(Kind::List)) {
      const std::vector<double> items = floats_of(value);
      for (std::size_t k = 0; k < items.size(); ++k) out[text + "[" + std::to_string(k) + "]"] = items[k];
    } else {
      out[text] = value.as_float();
    }
  }
  return out;
}

// The coefficients phi keep their digits in any unit (to 1e-9), the constant
// moves with the unit and sigma2 with its square; where that square leaves
// the float range the estimate is refused with the side it left.
TEST(ArEstimation, TheUnitChangesNoCoefficient) {
  // The moderate factors check that the fit does not depend on the unit. The factors 1e-300 and
  // 1e300 put the square of the unit near 1e-600 and 1e600, outside the range of a double, so
  // there sigma2 cannot be given although the coefficients could be.
  const std::vector<Rewriting> in_units = units({1e-6, 1e9, 1e12, 1e-300, 1e300});
  // The number beside each name is the power of the unit that output follows. In a unit 1e9 times
  // finer the constant grows by 1e9 and sigma2 by 1e18, while phi and phi1 stay as they are.
  expect_moves_with_series("ar_least_squares", body_on("ar_least_squares", kRealGdp60, {i(2)}),
                           {{"phi", 0}, {"phi1", 0}, {"sigma2", 2}, {"const", 1}}, in_units, {.of_underflow = true});
  // Yule-Walker works on deviations from the mean and reports no constant, so the table has no
  // entry for one.
  expect_moves_with_series("ar_yule_walker", body_on("ar_yule_walker", kRealGdp60, {i(2)}),
                           {{"phi", 0}, {"phi1", 0}, {"sigma2", 2}}, in_units, {.of_underflow = true});
}

// On a level L the coefficients and sigma2 are those on 0 (to 1e-9) and the
// constant c + L (1 - phi_1 - phi_2), as x_t - L follows the model on 0.
TEST(ArEstimation, TheLevelMovesOnlyTheConstant) {
  // Both estimators go through the same loop. The branch for the constant applies to least squares
  // only, as the Yule-Walker answer has no output of that name.
  for (const std::string_view key : {"ar_least_squares", "ar_yule_walker"}) {
    // The fit on the unshifted series is the reference. Its entries are read with at(), so a name
    // missing here stops the test with an exception and is not compared against a default of 0.
    const std::map<std::string, double> base = estimate(key, kSmallRising);
    // The last level is the hard one: from 2^52 to 2^53 neighbouring doubles are exactly 1 apart,
    // so the shifted series can hold whole numbers only. Sums of squares there are near 2^104, far
    // beyond 53 bits, so a fit that does not remove the level first would lose the small variation
    // that decides the coefficients.
    for (const double level : {1e6, 1e12, 0x1p52}) {
      // The scale stays at 1.0 so that only the level changes, since the effect of the unit is
      // tested separately.
      const std::vector<double> x = Rewriting{1.0, level}.of(kSmallRising);
      const std::string what = std::string(key) + " on " + std::to_string(level);
      for (const auto& [name, value] : estimate(key, x)) {
        // Putting x_t - L into the model and collecting the terms in L gives the new constant.
        // With phi = 0.5 and 0.2, a level of 1e6 would add 1e6 * 0.3 = 300000 to it. The expected
        // value uses the coefficients of the base fit, so an error in the constant cannot be
        // hidden by a matching error in the shifted coefficients.
        const double expected =
            name == "const" ? base.at("const") + level * (1.0 - base.at("phi[0]") - base.at("phi[1]")) : base.at(name);
        EXPECT_TRUE(close(value, expected, 0.0, 1e-9)) << what << " " << name << ": " << value << " vs " << expected;
      }
    }
  }
}

// ---- from autocorrelations: Yule-Walker coefficients and partial autocorrelations ----

TEST(FromAutocorrelations, DurbinLevinsonThroughTheFront) {
  const std::string yw = "Yule-Walker equations from autocorrelations";
  const std::string pacf = "Partial autocorrelations from autocorrelations";
  // Both procedures use this sentence. It applies as soon as a partial autocorrelation reaches 1
  // in absolute value, because the remaining variance ratio is then zero or negative.
  const std::string not_valid = "the autocorrelations are not a valid (positive definite) sequence";
  // Each step of the recursion adds one partial autocorrelation and multiplies the variance ratio
  // by one minus its square. For 0.6, 0.2 the second is (0.2 - 0.36) / 0.64 = -0.25, the first
  // coefficient becomes 0.6 (1 + 0.25) = 0.75 and the ratio 0.64 * 0.9375 = 0.6. For 0.9, 0.1 it
  // would be (0.1 - 0.81) / 0.19, about -3.7, hence the refusal. The row of twelve values shows
  // that the limit of 10 on the order of the estimators does not apply to a list of
  // autocorrelations.
  expect_answers({
      {"yule_walker_from_autocorrelations", R"({"rho": "0.6, 0.2"})",
       "phi=[0.75,-0.24999999999999994] phi1=0.75 variance_ratio=0.6"},
      {"yule_walker_from_autocorrelations", R"({"rho": "0.8, 0.5, 0.3"})",
       "phi=[1.1818181818181828,-0.5909090909090924,0.1818181818181826] phi1=1.1818181818181828 "
       "variance_ratio=0.2954545454545451"},
      {"yule_walker_from_autocorrelations", R"({"rho": "0.5"})", "phi=[0.5] phi1=0.5 variance_ratio=0.75"},
      {"yule_walker_from_autocorrelations", R"({"rho": "0.9, 0.1"})", invalid(yw, not_valid)},
      {"yule_walker_from_autocorrelations", R"({"rho": "1"})", invalid(yw, not_valid)},
      {"yule_walker_from_autocorrelations", R"({"rho": "-1"})", invalid(yw, not_valid)},
      {"partial_autocorrelations_from_autocorrelations", R"({"rho": "0.6, 0.3, 0.1"})",
       "pacf=[0.6,-0.09375,-0.06403940886699507] last=-0.06403940886699507"},
      // 0 in exact arithmetic; 0.8 * 0.8 rounds above 0.64.
      {"partial_autocorrelations_from_autocorrelations", R"({"rho": "0.8, 0.64"})",
       "pacf=[0.8,-3.0839528461809913e-16] last=-3.0839528461809913e-16"},
      {"partial_autocorrelations_from_autocorrelations", R"({"rho": "0.5"})", "pacf=[0.5] last=0.5"},
      {"partial_autocorrelations_from_autocorrelations", R"({"rho": "0.9, 0.1"})", invalid(pacf, not_valid)},
      {"partial_autocorrelations_from_autocorrelations", R"({"rho": "1"})", invalid(pacf, not_valid)},
      {"partial_autocorrelations_from_autocorrelations",
       R"({"rho": "0.5, 0.4, 0.3, 0.25, 0.2, 0.15, 0.12, 0.1, 0.08, 0.06, 0.05, 0.04"})",
       "pacf=[0.5,0.20000000000000004,0.05555555555555553,0.047987616099071206,0.019436538530821067,"
       "-0.00723925396208791,0.0030427825903546037,0.009246372491931752,0.001612240230426793,"
       "-0.005163108555001271,0.0031704636261329386,0.000782195867091919] last=0.000782195867091919"},
  }, AnswerText::Named);
  // Here too a single bool or NaN refuses the whole list, before any step of the recursion is
  // reported.
  expect_refusals({
      {"yule_walker_from_autocorrelations", {make_list({f(0.5), make_bool(true)})},
       "the autocorrelations must contain finite numbers only"},
      {"partial_autocorrelations_from_autocorrelations", {floats({0.5, kNaN})},
       "the autocorrelations must contain finite numbers only"},
  });
}

// ---- the pack's documented questions ----

const std::set<std::string>& group_keys() {
  // The set is built once, on the first call, and shared by reference. It drives three tests: it
  // selects the documented forms to run, must equal the keys of the CPython rows, and gives the
  // number of keys expected from the statsmodels rows. A procedure added here therefore needs a
  // solved documented form and rows in both golden files, or those tests fail.
  static const std::set<std::string> keys = {
      "ar2_stationarity", "ma2_invertibility", "ar2_theoretical_acf", "ar1_properties", "ar1_forecast",
      "ar_forecast", "arima_p10_forecast", "ar_least_squares", "ar_yule_walker",
      "yule_walker_from_autocorrelations", "partial_autocorrelations_from_autocorrelations"};
  return keys;
}

// Every SOLVED documented question of these procedures, and every variant the
// pack lists beside it, with the outputs their texts state.
TEST(ArModelForms, DocumentedQuestionsGiveTheirValues) {
  // The questions are matched by their exact wording, so a change of one character in the pack
  // makes an entry go unmatched. Variants often change one number, and some cross a boundary:
  // AR(2) autocorrelations with phi1 = 0.79 and phi2 = 0.3 and the AR(1) forecast with phi = 1.06
  // expect a refusal. Others leave an output alone: theta1 = 0.79 keeps the modulus sqrt(0.3),
  // since the roots stay complex and their modulus depends on theta2 only.
  const std::vector<std::pair<std::string_view, std::string>> expected = {
      {"Is the AR(2) process with phi1 = 0.5 and phi2 = 0.3 stationary?",
       R"(stationary="yes" max_modulus=0.8520797289396148 roots="real")"},
      {"Is the AR(2) process with phi1 = 0.79 and phi2 = 0.3 stationary?",
       R"(stationary="no" max_modulus=1.0702962312940891 roots="real")"},
      {"Is the AR(2) process with phi1 = 0.5 and phi2 = 0.51 stationary?",
       R"(stationary="no" max_modulus=1.0066372975210778 roots="real")"},
      {"Check the stationarity of the AR(2) model with phi1 = 1.2 and phi2 = -0.8.",
       R"(stationary="yes" max_modulus=0.8944271909999159 roots="complex")"},
      {"Check the stationarity of the AR(2) model with phi1 = 1.74 and phi2 = -0.8.",
       R"(stationary="yes" max_modulus=0.8944271909999159 roots="complex")"},
      {"Is the AR(2) process with phi1 = 0.6 and phi2 = 0.5 stationary?",
       R"(stationary="no" max_modulus=1.0681145747868608 roots="real")"},
      {"Is the AR(2) process with phi1 = 0.92 and phi2 = 0.5 stationary?",
       R"(stationary="no" max_modulus=1.3035638683585258 roots="real")"},
      {"Is the AR(2) process with phi1 = 0.6 and phi2 = 0.79 stationary?",
       R"(stationary="no" max_modulus=1.238083151964686 roots="real")"},
      {"Is the MA(2) process with theta1 = 0.5 and theta2 = 0.3 invertible?",
       R"(invertible="yes" max_modulus=0.5477225575051661 roots="complex")"},
      {"Is the MA(2) process with theta1 = 0.79 and theta2 = 0.3 invertible?",
       R"(invertible="yes" max_modulus=0.5477225575051661 roots="complex")"},
      {"Is the MA(2) process with theta1 = 0.5 and theta2 = 0.51 invertible?",
       R"(invertible="yes" max_modulus=0.714142842854285 roots="complex")"},
      {"Check the invertibility of the MA(2) model with theta1 = -1.5 and theta2 = 0.9.",
       R"(invertible="yes" max_modulus=0.9486832980505138 roots="complex")"},
      {"Check the invertibility of the MA(2) model with theta1 = -2.16 and theta2 = 0.9.",
       R"(invertible="no" max_modulus=1.5961395160225578 roots="real")"},
      {"Find the autocorrelations of the AR(2) process with phi1 = 0.5 and phi2 = 0.3.",
       "acf=[0.7142857142857143,0.6571428571428571,0.5428571428571428,0.4685714285714285,0.39714285714285713] "
       "rho1=0.7142857142857143"},
      {"Find the autocorrelations of the AR(2) process with phi1 = 0.79 and phi2 = 0.3.",
       invalid("Theoretical autocorrelations of an AR(2) process", "the AR(2) process must be stationary")},
      {"Compute the theoretical ACF up to lag 4 of the AR(2) model with phi1 = 1.0 and phi2 = -0.5.",
       "acf=[0.6666666666666666,0.16666666666666663,-0.16666666666666669,-0.25] rho1=0.6666666666666666"},
      {"Compute the theoretical ACF up to lag 5 of the AR(2) model with phi1 = 1.0 and phi2 = -0.5.",
       "acf=[0.6666666666666666,0.16666666666666663,-0.16666666666666669,-0.25,-0.16666666666666666] "
       "rho1=0.6666666666666666"},
      {"Compute the theoretical ACF up to lag 4 of the AR(2) model with phi1 = 1.47 and phi2 = -0.5.",
       "acf=[0.98,0.9405999999999999,0.8926819999999998,0.8419425399999996] rho1=0.98"},
      {"Find the mean and variance of the AR(1) process with constant 2, phi = 0.6 and sigma2 = 4.",
       "mean=5.0 variance=6.25 acf_k=0.6 acov_k=3.75"},
      {"Find the mean and variance of the AR(1) process with constant 3, phi = 0.6 and sigma2 = 4.",
       "mean=7.5 variance=6.25 acf_k=0.6 acov_k=3.75"},
      {"Find the mean and variance of the AR(1) process with constant 2, phi = 0.92 and sigma2 = 4.",
       "mean=25.000000000000014 variance=26.041666666666675 acf_k=0.92 acov_k=23.958333333333343"},
      {"Find the lag 3 autocorrelation and variance of the AR(1) process with phi = -0.5 and white noise variance 1.",
       "mean=0.0 variance=1.3333333333333333 acf_k=-0.125 acov_k=-0.16666666666666666"},
      {"Find the lag 4 autocorrelation and variance of the AR(1) process with phi = -0.5 and white noise variance 1.",
       "mean=0.0 variance=1.3333333333333333 acf_k=0.0625 acov_k=0.08333333333333333"},
      {"Find the lag 3 autocorrelation and variance of the AR(1) process with phi = -0.79 and white noise variance 1.",
       "mean=0.0 variance=2.660281989890929 acf_k=-0.49303900000000006 acov_k=-1.311622772013834"},
      {"Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58.", "forecast=52.744"},
      {"Forecast 4 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58.", "forecast=51.9208"},
      {"Forecast 3 steps ahead for an AR(1) process with mean 51, phi = 0.7 and last value 58.", "forecast=53.401"},
      {"Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 1.06 and last value 58.",
       invalid("AR(1) forecast towards the mean", "|phi| must be less than 1 (stationarity)")},
      {"For an AR(1) model with mean 1, phi = -0.4 and white noise variance 4, the last value is 2.5. Forecast 2 steps "
       "ahead with a prediction interval.",
       "forecast=1.24 variance=4.64 lower=-2.98189162912 upper=5.46189162912"},
      {"For an AR(1) model with mean 2, phi = -0.4 and white noise variance 4, the last value is 2.5. Forecast 2 steps "
       "ahead with a prediction interval.",
       "forecast=2.08 variance=4.64 lower=-2.14189162912 upper=6.30189162912"},
      {"For an AR(1) model with mean 1, phi = -0.65 and white noise variance 4, the last value is 2.5. Forecast 2 "
       "steps ahead with a prediction interval.",
       "forecast=1.63375 variance=5.69 lower=-3.04149338294 upper=6.30899338294"},
      {"For an AR(1) model with mean 1, phi = -0.4 and white noise variance 5, the last value is 2.5. Forecast 2 steps "
       "ahead with a prediction interval.",
       "forecast=1.24 variance=5.8 lower=-3.48021833817 upper=5.96021833817"},
      {"For an AR(1) model with mean 1, phi = -0.4 and white noise variance 4, the last value is 2.5. Forecast 3 steps "
       "ahead with a prediction interval.",
       "forecast=0.904 variance=4.7424 lower=-3.3642237888 upper=5.1722237888"},
      {"Forecast 3 steps ahead with the AR(2) model with coefficients [0.5, 0.2] and constant 1 from the series "
       "[10, 11, 12].",
       "forecasts=[9.2,8.0,6.84] forecast=6.84"},
      {"Forecast 2 steps ahead for the series [4.0, 5.5] with the AR(1) model with coefficients [0.8].",
       "forecasts=[4.4,3.5200000000000005] forecast=3.5200000000000005"},
      {"Forecast 3 steps ahead with an ARIMA(1,1,0) model with coefficients [0.4] for the series "
       "[100, 102, 105, 104, 108].",
       "forecasts=[109.6,110.24,110.496] forecast=110.496"},
      {"Forecast 2 steps ahead with an ARIMA(2,1,0) model with coefficients [0.5, -0.2] for the series "
       "[50, 51, 53, 52, 55, 57].",
       "forecasts=[57.4,57.199999999999996] forecast=57.199999999999996"},
      {"Fit an AR(1) model by least squares to [4, 6, 5, 8, 7, 9, 8, 10, 9, 12].",
       "const=3.5625000000000013 phi=[0.6354166666666665] phi1=0.6354166666666665 sigma2=2.515046296296296"},
      {"Estimate an AR(2) by OLS for [3.1, 2.4, 3.9, 3.3, 4.6, 3.8, 5.0, 4.1, 5.6, 4.9, 6.2, 5.1].",
       "const=1.2332106904288893 phi=[-0.08029317028950547,0.925914839174237] phi1=-0.08029317028950547 "
       "sigma2=0.030467319099144314"},
      {"Estimate an AR(2) model by Yule-Walker for the series [4, 6, 5, 8, 7, 9, 8, 10, 9, 12].",
       "phi=[0.21521751734534134,0.40165819531144314] phi1=0.21521751734534134 sigma2=3.7676572289971593"},
      {"Fit an AR(1) model with the Yule-Walker equations to the data [1.2, 0.8, 1.5, 1.1, 1.9, 1.4, 2.0, 1.6].",
       "phi=[-0.0111141602634467] phi1=-0.0111141602634467 sigma2=0.1423261670511457"},
      {"Solve the Yule-Walker equations for the autocorrelations [0.6, 0.2].",
       "phi=[0.75,-0.24999999999999994] phi1=0.75 variance_ratio=0.6"},
      {"Find the AR(3) coefficients from the Yule-Walker equations with autocorrelations [0.8, 0.5, 0.3].",
       "phi=[1.1818181818181828,-0.5909090909090924,0.1818181818181826] phi1=1.1818181818181828 "
       "variance_ratio=0.2954545454545451"},
      {"Find the partial autocorrelations from the autocorrelations [0.6, 0.3, 0.1].",
       "pacf=[0.6,-0.09375,-0.06403940886699507] last=-0.06403940886699507"},
      {"Compute the PACF given autocorrelations [0.8, 0.64].",
       "pacf=[0.8,-3.0839528461809913e-16] last=-3.0839528461809913e-16"},
  };
  // Two tallies guard against a loop that checks too little: the keys met among the forms, and
  // below it the number of questions found in the table above.
  std::set<std::string> seen_keys;
  std::size_t seen = 0;
  // Forms and their variants share this check because both carry a question under "q" and an
  // "inputs" object. The key is passed in separately, as a variant is solved under the key of the
  // form that lists it.
  auto check = [&](const std::string& key, const Json& form) {
    const std::string question = form.find("q")->as_string();
    // A linear search is enough for a table of this size, and it keeps the entries in reading
    // order rather than sorted by text.
    const auto it = std::ranges::find(expected, question, [](const auto& e) { return e.first; });
    // The stored inputs are solved, not the wording: the question serves only to find the expected
    // text and to label a failure.
    const SolveResult answer = answer_of(key, *form.find("inputs"));
    // The answer is computed before the lookup is tested, so a variant without an entry is still
    // run. Such a variant has to solve, which means that one that is meant to be refused needs its
    // own entry in the table.
    if (it == expected.end()) {
      // A variant whose values no text states: it must solve.
      EXPECT_EQ(answer.outcome, kSolved) << question << ": " << answer.message;
    } else {
      EXPECT_EQ(answer_text(answer, AnswerText::Named), it->second) << question;
      // Counted per match, so the total equals the table size only if the entries and the pack's
      // questions pair up.
      ++seen;
    }
  };
  for (const Json& form : model().forms) {
    const Json* key = form.find("key");
    // The null test has to come first, since a form may have no key and the second condition reads
    // through the pointer. Forms of other procedures are passed over here.
    if (key == nullptr || !group_keys().contains(key->as_string())) continue;
    seen_keys.insert(key->as_string());
    // A form that names one of these procedures must be a solved one. A documented question that
    // ends in a refusal or a request for input is looked up by its wording in the next test
    // instead.
    EXPECT_EQ(form.find("outcome")->as_string(), kSolved);
    check(key->as_string(), form);
    // Every keyed form needs a "checks" member, as the result of the lookup is read without a
    // test; an empty list there simply adds no variants.
    for (const Json& variant : form.find("checks")->items()) check(key->as_string(), variant);
  }
  // Equality means that each procedure has at least one solved form in the pack.
  EXPECT_EQ(seen_keys, group_keys());
  // A lower count means that a table entry no longer matches any question, for example after
  // rewording; a higher one means that a listed question occurs more than once.
  EXPECT_EQ(seen, expected.size());
}

// The documented questions that do not solve carry no inputs in the pack: the
// inputs their wording gives lead to their outcome and sentence.
TEST(ArModelForms, UnsolvedDocumentedQuestionsGiveTheirOutcome) {
  // The inputs are written out by hand from the wording. Leaving out a required input gives
  // NEEDS_INPUT, with the missing name and a full example call, while a complete but impossible
  // set gives the procedure's own refusal. The AR(3) fit to five values is such a set: 5 - 3 = 2
  // is not greater than 5.
  const std::vector<FrontCase> cases = {
      {"ar1_forecast", R"({"x": "58", "phi": "1.3", "mu": "50", "h": "3"})",
       invalid("AR(1) forecast towards the mean", "|phi| must be less than 1 (stationarity)")},
      {"ar1_properties", R"({"phi": "1.1", "sigma2": "1"})",
       invalid("Mean, variance and autocorrelation of an AR(1) process", "|phi| must be less than 1 (stationarity)")},
      {"ar1_properties", R"({"phi": "0.5"})",
       "NEEDS_INPUT: ar1_properties needs sigma2 (innovation variance sigma^2). "
       "Example: solve('ar1_properties', phi=0.6, sigma2=4, c=2)."},
      {"ar2_stationarity", R"({"phi1": "0.5"})",
       "NEEDS_INPUT: ar2_stationarity needs phi2 (phi_2). Example: solve('ar2_stationarity', phi1=0.5, phi2=0.3)."},
      {"ma2_invertibility", R"({"theta1": "0.5"})",
       "NEEDS_INPUT: ma2_invertibility needs theta2 (theta_2). "
       "Example: solve('ma2_invertibility', theta1=0.5, theta2=0.3)."},
      {"ar2_theoretical_acf", R"({"phi1": "0.5", "phi2": "0.6"})",
       invalid("Theoretical autocorrelations of an AR(2) process", "the AR(2) process must be stationary")},
      {"ar_least_squares", R"({"x": "1, 2, 3, 2, 1", "p": "3"})",
       invalid("AR(p) estimation by conditional least squares", "too few observations: need n - p > p + 2")},
      {"ar_yule_walker", R"({"x": "1, 3, 2, 4"})",
       "NEEDS_INPUT: ar_yule_walker needs p (the AR order p). "
       "Example: solve('ar_yule_walker', x='4, 6, 5, 8, 7, 9, 8, 10, 9, 12', p=2)."},
      {"arima_p10_forecast", R"({"x": "1, 2, 4, 7", "phi": "1.2"})",
       invalid("Forecasts of an ARIMA(p,1,0) model",
               "the AR part must be stationary (every root outside the unit circle)")},
      {"partial_autocorrelations_from_autocorrelations", R"({"rho": "0.9, 0.1"})",
       invalid("Partial autocorrelations from autocorrelations",
               "the autocorrelations are not a valid (positive definite) sequence")},
      {"yule_walker_from_autocorrelations", R"({"rho": "0.9, 0.1"})",
       invalid("Yule-Walker equations from autocorrelations",
               "the autocorrelations are not a valid (positive definite) sequence")},
  };
  // This half proves what the solving front says for the inputs; the half below proves what the
  // pack records for the questions. Nothing in the code links the two lists, so an entry added to
  // one has to be added to the other by hand, in the same order for easy comparison.
  expect_answers(cases, AnswerText::Named);
  // Each of them is in the pack with that outcome.
  const std::vector<std::pair<std::string_view, std::string_view>> documented = {
      {"Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 1.3 and last value 58.", "INVALID_INPUT"},
      {"Find the variance of the AR(1) process with phi = 1.1 and sigma2 = 1.", "INVALID_INPUT"},
      {"Find the variance of the AR(1) process with phi = 0.5.", "NEEDS_INPUT"},
      {"Is the AR(2) process with phi1 = 0.5 stationary?", "NEEDS_INPUT"},
      {"Is the MA(2) process with theta1 = 0.5 invertible?", "NEEDS_INPUT"},
      {"Find the autocorrelations of the AR(2) process with phi1 = 0.5 and phi2 = 0.6.", "INVALID_INPUT"},
      {"Fit an AR(3) model by least squares to [1, 2, 3, 2, 1].", "INVALID_INPUT"},
      {"Fit an autoregressive model by Yule-Walker to the data [1, 3, 2, 4].", "NEEDS_INPUT"},
      {"Forecast with an ARIMA(1,1,0) model with coefficients [1.2] for the series [1, 2, 4, 7].", "INVALID_INPUT"},
      {"Find the partial autocorrelations from the autocorrelations [0.9, 0.1].", "INVALID_INPUT"},
      {"Solve the Yule-Walker equations for the autocorrelations [0.9, 0.1].", "INVALID_INPUT"},
  };
  // The search runs over all forms by question alone, without filtering by key.
  for (const auto& [question, outcome] : documented) {
    // The iterator found here is compared with the end taken from a second call of model(), so
    // both calls must refer to the same container.
    const auto form =
        std::ranges::find_if(model().forms, [&](const Json& f) { return f.find("q")->as_string() == question; });
    // The assertion has to be fatal: if the question is absent the iterator is the end, and the
    // next line would read through it.
    ASSERT_NE(form, model().forms.end()) << question;
    EXPECT_EQ(form->find("outcome")->as_string(), outcome) << question;
  }
}

// ---- the CPython transcription ----

// Worked and random cases: the repr of the answer (or the error's kind and
// message) and the number of work-budget steps, exactly; the arguments are
// left as they were.
TEST(ArModelGroup, MatchesTheCPythonTranscriptionBitForBit) {
  const std::vector<Json> rows = golden_rows("ar_models/cases.jsonl");
  // A missing or shortened file has to fail here. Without this guard a loop over no rows would
  // check nothing, and the assertion is fatal so that the cause is reported before the key
  // comparison fails as well.
  ASSERT_GT(rows.size(), 400u) << "missing golden file";
  std::set<std::string> keys;
  for (const Json& c : rows) {
    // Exact agreement covers the step count too, so a change that leaves each result equal but
    // does the work in a different number of steps also fails and calls for new golden rows.
    expect_as_recorded(c);
    keys.insert(c.find("key")->as_string());
  }
  // Set equality works in both directions: a procedure without any row fails, and so does a row
  // for a procedure outside this group.
  EXPECT_EQ(keys, group_keys());
}

// ---- statsmodels ----

// The same quantities from statsmodels (roots, ArmaProcess, fixed-parameter
// state-space forecasts, AutoReg, yule_walker, levinson_durbin): every number
// within a relative 1e-12, through the solving front.
TEST(ArModelGroup, AgreesWithStatsmodels) {
  const std::vector<Json> rows = golden_rows("ar_models/statsmodels.jsonl");
  // The minimum is lower than for the CPython rows, but its purpose is the same: an absent file
  // must not count as agreement.
  ASSERT_GT(rows.size(), 60u) << "missing golden file";
  std::set<std::string> keys;
  for (const Json& c : rows) {
    // Closeness is used here in place of equality because another library orders its arithmetic
    // differently, and the last digits then differ even when both results are right.
    expect_outputs_close(c);
    // In these rows the key sits inside the "request" object, not at the top level as in the
    // CPython rows.
    keys.insert(c.find("request")->find("key")->as_string());
  }
  // The quadratic roots, the AR(1) forecast and the forecasts are covered as well.
  EXPECT_EQ(keys.size(), group_keys().size());
}

}  // namespace
}  // namespace time_series

// ---- the AR(1) forecast's interval at the range's end ----

namespace time_series {
namespace {

using namespace testing;

// The forecast is a double, the variance sigma2 (1 - phi^6) / (1 - phi^2) of
// 1.7e308 is not: refused in words that say so; just below it is answered.
TEST(Ar1ForecastRange, AVarianceBeyondTheDoublesIsRefused) {
  // For phi = 0.7 and h = 3 the factor on sigma2 is 1 + 0.49 + 0.2401 = 1.7301. So 1.7e308 would
  // give about 2.94e308, above the largest double of about 1.798e308, while 8e307 gives
  // 1.38408e308 and fits. In that answer the limits are plus and minus 2.3058e154, because the
  // forecast of 52.744 is far too small to show beside them. The last row confirms the advice in
  // the refusal: with no sigma2 the forecast alone is returned.
  expect_bodies({
      {"ar1_forecast", {f(58), f(0.7), f(50), i(3), f(1.7e308)},
       refused("the forecast variance is too large for double precision: give a smaller innovation variance "
               "sigma2, or none for the forecast alone")},
      {"ar1_forecast", {f(58), f(0.7), f(50), i(3), f(8e307)},
       "{'forecast': 52.744, 'variance': 1.38408e+308, 'lower': -2.30583744539e+154, 'upper': 2.30583744539e+154}"},
      {"ar1_forecast", {f(58), f(0.7), f(50), i(3), none()}, "{'forecast': 52.744}"},
  });
}

}  // namespace
}  // namespace time_series
