// The autocorrelation, portmanteau, Bartlett, unit-root, KPSS and
// cross-correlation procedures: worked examples and refusals through the
// solving front, the bodies alone where the front refuses first, the
// documented questions, agreement bit for bit and step for step with a
// CPython transcription (tools/golden_correlation_tests.py), and spot checks
// against statsmodels and scipy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "procedure_test_support.h"
#include "procedures/correlation_tests/chi_square_tail.h"
#include "unit_and_level_support.h"

namespace time_series {
namespace {

using namespace testing;

// Five values with mean 2.6 and squared deviations summing to 5.2, so the series is long enough
// and not constant for the rows that use it. Those rows can then vary only the lag or another
// argument, and the refusal seen belongs to that argument. The largest lag it allows is 4.
const PyValue kSeries = floats({1, 3, 2, 4, 3});

// Whether `ours` rounds to the decimal text `given` at the number of
// significant digits written there.
bool agrees_to_digits(double ours, const std::string& given) {
  // The digits are counted from the text, not from the parsed number, so trailing zeros written in
  // the text tighten the comparison. The text has to be plain decimal, because the digits of an
  // exponent would be counted as well.
  const double value = *parse_json(given)->number_as_double();
  int digits = 0;
  bool leading = true;
  for (const char c : given) {
    if (c < '0' || c > '9') continue;
    // Zeros before the first nonzero digit only place the decimal point. "0.07370766" therefore
    // counts 7 digits, while a zero after the first nonzero digit counts like any other.
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  // A text made only of zeros, such as "0.0", has no significant digit and no logarithm, so it has
  // to be met exactly.
  if (digits == 0) return ours == 0.0;
  // This is the worth of the last written digit. For "0.02533577" the logarithm's floor is -2 and
  // there are 7 digits, so the power is -2 - 7 + 1 = -8 and the unit is 1e-8. For "9.319102" it is
  // 0 - 7 + 1 = -6.
  const double unit = std::pow(10.0, std::floor(std::log10(std::abs(value))) - digits + 1);
  // Half a unit is the largest distance that rounding to the written digits can leave. The factor
  // 1 + 1e-9 keeps a value lying on the halfway point from failing through the rounding of the
  // subtraction or of the unit itself.
  return std::abs(ours - value) <= 0.5 * unit * (1 + 1e-9);
}

// ---- sample autocovariance, autocorrelation, partial autocorrelation ----

TEST(SampleCorrelations, WorkedExamplesThroughTheFront) {
  // Autocovariances divide by n whatever the lag: for 1, 2, 3 at lag 2 the deviations are -1, 0,
  // 1, their one product is -1, and -1/3 is the answer. The first partial autocorrelation is the
  // first autocorrelation, and the second is (r2 - r1^2) / (1 - r1^2). The partial lag limit takes
  // n/2 as a whole number: with 9 values k = 3 is solved and k = 4 refused, and with 5 values only
  // k = 1 passes.
  const std::vector<FrontCase> cases = {
      {"sample_autocovariance", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10", "k": 2})",
       R"(SOLVED [["acov",1.60546875,""],["gamma0",3.609375,""]])"},
      // Near 1e-160 the autocovariances are subnormal doubles, each the one
      // nearest the exact value.
      {"sample_autocovariance", R"({"x": "2.3e-160, 1.1e-160, 4.7e-160, 3.2e-160, 5.9e-160, 2.8e-160, 6.1e-160, 3.3e-160", "k": 1})",
       R"(SOLVED [["acov",-7.026e-321,""],["gamma0",2.6917e-320,""]])"},
      {"sample_autocovariance", R"({"x": "1.5, 2.5, 2.0, 3.5, 3.0", "k": 1})",
       R"(SOLVED [["acov",0.0,""],["gamma0",0.5,""]])"},
      {"sample_autocovariance", R"({"x": "5, 5, 5, 5", "k": 1})",
       R"(SOLVED [["acov",0.0,""],["gamma0",0.0,""]])"},
      {"sample_autocovariance", R"({"x": "1, 2, 3", "k": 7})",
       R"(INVALID_INPUT Sample autocovariance at lag k: the lag k must be at most 2.)"},
      {"sample_autocovariance", R"({"x": "1, 2, 3", "k": 0})",
       R"(SOLVED [["acov",0.6666666666666666,""],["gamma0",0.6666666666666666,""]])"},
      {"sample_autocovariance", R"({"x": "1, 2, 3", "k": 2})",
       R"(SOLVED [["acov",-0.3333333333333333,""],["gamma0",0.6666666666666666,""]])"},
      {"sample_autocovariance", R"({"x": "1", "k": 0})",
       R"(INVALID_INPUT x: needs at least 2 entries, got 1.)"},
      {"sample_autocorrelation", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10", "k": 1})",
       R"(SOLVED [["acf",0.2721861471861472,""],["acf_list",[0.2721861471861472],""]])"},
      {"sample_autocorrelation", R"({"x": "12, 15, 11, 18, 14, 19, 13, 20, 16", "k": 3})",
       R"(SOLVED [["acf",-0.42916666666666664,""],["acf_list",[-0.4222222222222222,0.5972222222222222,-0.42916666666666664],""]])"},
      {"sample_autocorrelation", R"({"x": "1, 2, 3", "k": 9})",
       R"(INVALID_INPUT Sample autocorrelation at lag k: the lag k must be at most 2.)"},
      {"sample_autocorrelation", R"({"x": "5, 5, 5, 5", "k": 1})",
       R"(INVALID_INPUT Sample autocorrelation at lag k: the series must not be constant.)"},
      {"sample_autocorrelation", R"({"x": "1, 2, 3, 5"})",
       R"(NEEDS_INPUT sample_autocorrelation needs k (the lag k (1 <= k <= n - 1)). Example: solve('sample_autocorrelation', x='4, 6, 5, 8, 7, 9, 8, 10', k=1).)"},
      {"sample_autocorrelation", R"({"x": "1, 2, 3", "k": 0})",
       R"(INVALID_INPUT k: must be at least 1, got 0.)"},
      {"sample_partial_autocorrelation", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10, 9, 12", "k": 2})",
       R"(SOLVED [["pacf",0.40165819531144314,""],["pacf_list",[0.3596899224806201,0.40165819531144314],""]])"},
      {"sample_partial_autocorrelation", R"({"x": "3.1, 2.4, 3.9, 3.3, 4.6, 3.8, 5.0, 4.1, 5.6, 4.9, 6.2, 5.1", "k": 3})",
       R"(SOLVED [["pacf",-0.38012917986902794,""],["pacf_list",[0.4228595178719867,0.40003524472063134,-0.38012917986902794],""]])"},
      {"sample_partial_autocorrelation", R"({"x": "12, 15, 11, 18, 14, 19, 13, 20, 16", "k": 3})",
       R"(SOLVED [["pacf",-0.14849083244834616,""],["pacf_list",[-0.4222222222222222,0.5098407451923076,-0.14849083244834616],""]])"},
      {"sample_partial_autocorrelation", R"({"x": "12, 15, 11, 18, 14, 19, 13, 20, 16", "k": 4})",
       R"(INVALID_INPUT Sample partial autocorrelation at lag k: the lag k must be less than n/2.)"},
      {"sample_partial_autocorrelation", R"({"x": "1, 2, 4, 3, 5", "k": 3})",
       R"(INVALID_INPUT Sample partial autocorrelation at lag k: the lag k must be less than n/2.)"},
      {"sample_partial_autocorrelation", R"({"x": "1, 2, 4, 3, 5", "k": 2})",
       R"(INVALID_INPUT Sample partial autocorrelation at lag k: the lag k must be less than n/2.)"},
      {"sample_partial_autocorrelation", R"({"x": "1, 2, 4, 3, 5", "k": 1})",
       R"(SOLVED [["pacf",0.1,""],["pacf_list",[0.1],""]])"},
      {"sample_partial_autocorrelation", R"({"x": "3, 3, 3, 3", "k": 1})",
       R"(INVALID_INPUT Sample partial autocorrelation at lag k: the series must not be constant.)"},
  };
  expect_answers(cases);
}

TEST(SampleCorrelations, RefusalsTheFrontLetsNoInputReach) {
  // The arguments go straight to the body in its own order, the series first. The three bodies
  // need 2, 3 and 4 values in turn, so a two-value series reaches the lag checks of the
  // autocovariance but is too short for the autocorrelation. A bool is not taken as a whole
  // number, although Python counts it as an int, and neither is a string holding a digit.
  expect_refusals({
      {"sample_autocovariance", {floats({1}), make_int(0)}, "the series needs at least 2 values"},
      {"sample_autocovariance", {floats({1, 2}), make_int(-1)}, "the lag k must be at least 0"},
      {"sample_autocovariance", {floats({1, 2}), make_bool(true)}, "the lag k must be a whole number"},
      {"sample_autocovariance", {floats({1, kNaN}), make_int(0)}, "the series must contain finite numbers only"},
      {"sample_autocorrelation", {floats({1, 2}), make_int(1)}, "the series needs at least 3 values"},
      {"sample_autocorrelation", {kSeries, make_int(0)}, "the lag k must be at least 1"},
      {"sample_autocorrelation", {kSeries, make_float(1.5)}, "the lag k must be a whole number"},
      // The length is tested before the constancy.
      {"sample_partial_autocorrelation", {floats({3, 3, 3}), make_int(1)}, "the series needs at least 4 values"},
      {"sample_partial_autocorrelation", {kSeries, make_int(0)}, "the lag k must be at least 1"},
      {"sample_partial_autocorrelation", {kSeries, make_str("1")}, "the lag k must be a whole number"},
      {"sample_partial_autocorrelation", {floats({1, 2, kInf, 4}), make_int(1)},
       "the series must contain finite numbers only"},
  });
  // A whole float lag counts as its int.
  EXPECT_EQ(py_repr(*call_body("sample_autocorrelation", {kSeries, make_float(1.0)})),
            "{'acf': -0.22307692307692312, 'acf_list': [-0.22307692307692312]}");
}

// ---- portmanteau tests ----

TEST(PortmanteauTests, WorkedExamplesThroughTheFront) {
  // Box-Pierce is n times the sum of the squared autocorrelations; Ljung-Box is n(n + 2) times the
  // sum of r_k^2 / (n - k). For 1, 3, 2, 4, 3 with h = 4 the autocorrelations are -0.2231, 0.2462,
  // -0.4 and -0.1231, the weighted sum is 0.127786, and 35 times that is 4.47251. A fitted-model
  // count changes only df = h - model_df and the p-value: q stays 11.638... for model_df 2 and 5.
  // The p-values carry 12 significant digits, while q is not rounded.
  const std::vector<FrontCase> cases = {
      {"box_pierce_test", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10, 9, 12, 11, 13", "h": 3})",
       R"(SOLVED [["q",6.94389606619248,""],["p_value",0.0737076577117,""],["df",3,""]])"},
      {"ljung_box_test", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10, 9, 12, 11, 13", "h": 3})",
       R"(SOLVED [["q",9.319101598068064,""],["p_value",0.0253357684996,""],["df",3,""]])"},
      {"box_pierce_test", R"({"x": "0.5, -0.3, 0.8, -0.1, 0.2, -0.6, 0.4, 0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6", "h": 5})",
       R"(SOLVED [["q",8.013903061224488,""],["p_value",0.15547106529,""],["df",5,""]])"},
      {"ljung_box_test", R"({"x": "0.5, -0.3, 0.8, -0.1, 0.2, -0.6, 0.4, 0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6", "h": 5})",
       R"(SOLVED [["q",10.422509257324306,""],["p_value",0.0641114228943,""],["df",5,""]])"},
      {"box_pierce_test", R"({"x": "0.5, -0.3, 0.8, -0.1, 0.2, -0.6, 0.4, 0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6", "h": 6, "model_df": 2})",
       R"(SOLVED [["q",8.65752551020408,""],["p_value",0.070253603805,""],["df",4,""]])"},
      {"ljung_box_test", R"({"x": "0.5, -0.3, 0.8, -0.1, 0.2, -0.6, 0.4, 0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6", "h": 6, "model_df": 2})",
       R"(SOLVED [["q",11.638240549841314,""],["p_value",0.0202542667619,""],["df",4,""]])"},
      {"box_pierce_test", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10, 9, 12, 11, 13", "h": 6})",
       R"(SOLVED [["q",7.595042821889967,""],["p_value",0.269297246957,""],["df",6,""]])"},
      {"box_pierce_test", R"({"x": "1.5, 2.5, 2.0, 3.5, 3.0", "h": 1})",
       R"(SOLVED [["q",0.0,""],["p_value",1.0,""],["df",1,""]])"},
      {"ljung_box_test", R"({"x": "1.5, 2.5, 2.0, 3.5, 3.0", "h": 1})",
       R"(SOLVED [["q",0.0,""],["p_value",1.0,""],["df",1,""]])"},
      {"ljung_box_test", R"({"x": "1, 2, 3, 4, 5, 6, 7, 8, 9, 10", "h": 9})",
       R"(SOLVED [["q",38.484848484848484,""],["p_value",1.42639917563e-05,""],["df",9,""]])"},
      {"ljung_box_test", R"({"x": "0.5, -0.3, 0.8, -0.1, 0.2, -0.6, 0.4, 0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6", "h": 6, "model_df": 5})",
       R"(SOLVED [["q",11.638240549841314,""],["p_value",0.000646096863484,""],["df",1,""]])"},
      {"box_pierce_test", R"({"x": "0.5, -0.3, 0.8, -0.1, 0.2, -0.6, 0.4, 0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6", "h": 6, "model_df": 6})",
       R"(INVALID_INPUT Box-Pierce test: the number of lags h must exceed the fitted-model degrees of freedom.)"},
      {"ljung_box_test", R"({"x": "1, 3, 2, 4, 3", "h": 4})",
       R"(SOLVED [["q",4.472509861932939,""],["p_value",0.345819555721,""],["df",4,""]])"},
      {"ljung_box_test", R"({"x": "1, 3, 2, 4, 3", "h": 5})",
       R"(INVALID_INPUT Ljung-Box test: the number of lags h must be at most 4.)"},
      {"box_pierce_test", R"({"x": "1, 3, 2, 4, 3"})",
       R"(NEEDS_INPUT box_pierce_test needs h (the number of lags h). Example: solve('box_pierce_test', x='4, 6, 5, 8, 7, 9, 8, 10, 9, 12, 11, 13', h=3).)"},
      {"ljung_box_test", R"({"x": "1, 3, 2, 4, 3"})",
       R"(NEEDS_INPUT ljung_box_test needs h (the number of lags h). Example: solve('ljung_box_test', x='4, 6, 5, 8, 7, 9, 8, 10, 9, 12, 11, 13', h=3).)"},
      {"box_pierce_test", R"({"x": "2, 2, 2", "h": 1})",
       R"(INVALID_INPUT Box-Pierce test: the series must not be constant.)"},
  };
  expect_answers(cases);
}

TEST(PortmanteauTests, RefusalsTheFrontLetsNoInputReach) {
  for (const char* key : {"box_pierce_test", "ljung_box_test"}) {
    // The body's fourth argument picks the statistic, whatever the key, so the flag is derived
    // from the key here to run each procedure as its own test. Both keys must give the same
    // refusals, since the checks do not depend on the flag.
    const PyValue ljung = make_bool(std::string_view(key) == "ljung_box_test");
    // h = 2 with model_df = 2 would leave zero degrees of freedom and is refused, so h has to be
    // strictly larger. For these five values h = 5 already passes the largest lag, 4.
    expect_refusals({
        {key, {floats({1, 3}), make_int(1), make_int(0), ljung}, "the series needs at least 3 values"},
        {key, {floats({1, 3, kNaN}), make_int(1), make_int(0), ljung}, "the series must contain finite numbers only"},
        {key, {kSeries, make_int(0), make_int(0), ljung}, "the number of lags h must be at least 1"},
        {key, {kSeries, make_bool(true), make_int(0), ljung}, "the number of lags h must be a whole number"},
        {key, {kSeries, make_int(2), make_int(-1), ljung}, "the fitted-model degrees of freedom must be at least 0"},
        {key, {kSeries, make_int(2), make_float(0.5), ljung},
         "the fitted-model degrees of freedom must be a whole number"},
        {key, {kSeries, make_int(2), make_int(2), ljung},
         "the number of lags h must exceed the fitted-model degrees of freedom"},
        // The lag bound is tested before the degrees of freedom are read.
        {key, {kSeries, make_int(5), make_str("two"), ljung}, "the number of lags h must be at most 4"},
    });
  }
}

// The flag is read by truthiness; model_df = h - 1 leaves one degree of freedom.
TEST(PortmanteauTests, TheFlagChoosesTheStatistic) {
  // The flags are crossed on purpose: the Box-Pierce key gets a true value and returns the
  // Ljung-Box q, 11.638..., and the Ljung-Box key gets an empty string, which is false, and
  // returns the Box-Pierce q, 8.657.... With h = 6 and model_df = 5 both have df = 1.
  const PyValue R = floats({0.5, -0.3, 0.8, -0.1, 0.2, -0.6, 0.4, 0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6});
  EXPECT_EQ(py_repr(*call_body("box_pierce_test", {R, make_int(6), make_int(5), make_int(1)})),
            "{'q': 11.638240549841314, 'p_value': 0.000646096863484, 'df': 1}");
  EXPECT_EQ(py_repr(*call_body("ljung_box_test", {R, make_int(6), make_int(5), make_str("")})),
            "{'q': 8.65752551020408, 'p_value': 0.00325713315735, 'df': 1}");
}

// The tail against its closed forms for 4 and 6 degrees of freedom.
TEST(PortmanteauTests, ChiSquareTailMatchesClosedForms) {
  // For an even number of degrees of freedom the tail is exp(-q/2) times the first df/2 terms of
  // the exponential series in q/2. That gives 1 + q/2 for 4 degrees, and (q/2)^2 / 2 = q^2 / 8 is
  // added for 6.
  for (const double q : {0.5, 3.0, 8.657525510204, 11.6382405498, 40.0}) {
    const double half = q / 2;
    const double df4 = std::exp(-half) * (1 + half);
    const double df6 = std::exp(-half) * (1 + half + q * q / 8);
    // The ratio to the closed form tests the relative error. At q = 40 the tail for 4 degrees is
    // about 4.3e-8, so an absolute tolerance of 1e-12 would let through errors from the fifth
    // significant digit on. The function has to return the unrounded tail here, since rounding to
    // 12 digits can alone shift a value by up to 5e-12 of itself.
    EXPECT_NEAR(chi2_sf(make_float(q), make_int(4))->as_float() / df4, 1.0, 1e-12) << q;
    EXPECT_NEAR(chi2_sf(make_float(q), make_int(6))->as_float() / df6, 1.0, 1e-12) << q;
  }
  // A statistic of zero leaves the whole distribution in the tail, which is why the worked
  // examples with q = 0 report a p-value of exactly 1.
  EXPECT_EQ(chi2_sf(make_float(0.0), make_int(3))->as_float(), 1.0);
}

// ---- Bartlett standard error ----

TEST(BartlettStandardError, WorkedExamplesThroughTheFront) {
  // The squared error is (1 + 2 * the sum of r_i^2 for i below k) / n, so the lag's own
  // autocorrelation does not enter it. At k = 1 the sum is empty and 9 values give 1/3. At k = 3
  // with 10 values, r1 = 0.3597 and r2 = 0.4791 give sqrt(1.71777 / 10) = 0.41446. The half width
  // multiplies by the normal quantile 1.959964, not by 1.96: a third of it is 0.653321.
  const std::vector<FrontCase> cases = {
      {"bartlett_standard_error", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10, 9, 12", "k": 3})",
       R"(SOLVED [["se",0.4144598128675235,""],["half_width_95",0.8123263062595565,""],["acf",-0.041085271317829464,""]])"},
      {"bartlett_standard_error", R"({"x": "12, 15, 11, 18, 14, 19, 13, 20, 16", "k": 1})",
       R"(SOLVED [["se",0.3333333333333333,""],["half_width_95",0.653321328180018,""],["acf",-0.4222222222222222,""]])"},
      {"bartlett_standard_error", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10, 9, 12", "k": 1})",
       R"(SOLVED [["se",0.31622776601683794,""],["half_width_95",0.6197950323045616,""],["acf",0.3596899224806201,""]])"},
      {"bartlett_standard_error", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10, 9, 12", "k": 9})",
       R"(SOLVED [["se",0.4912018424691314,""],["half_width_95",0.9627379203792147,""],["acf",-0.3093023255813953,""]])"},
      {"bartlett_standard_error", R"({"x": "4, 6, 5, 8, 7, 9, 8, 10, 9, 12", "k": 10})",
       R"(INVALID_INPUT Bartlett standard error of a sample autocorrelation: the lag k must be at most 9.)"},
      {"bartlett_standard_error", R"({"x": "7, 7, 7, 7", "k": 2})",
       R"(INVALID_INPUT Bartlett standard error of a sample autocorrelation: the series must not be constant.)"},
  };
  expect_answers(cases);
}

TEST(BartlettStandardError, RefusalsTheFrontLetsNoInputReach) {
  // An infinite lag is refused as not whole, before any bound on it is compared. A bool inside the
  // series makes it count as not finite numbers, so bools are accepted neither as lags nor as
  // data.
  expect_refusals({
      {"bartlett_standard_error", {floats({1, 2}), make_int(1)}, "the series needs at least 3 values"},
      {"bartlett_standard_error", {kSeries, make_int(0)}, "the lag k must be at least 1"},
      {"bartlett_standard_error", {kSeries, make_float(kInf)}, "the lag k must be a whole number"},
      {"bartlett_standard_error", {make_list({make_float(1), make_bool(true), make_float(3)}), make_int(1)},
       "the series must contain finite numbers only"},
  });
  // For k = 1 the error depends only on n.
  const PyResult got = call_body("bartlett_standard_error", {floats({9, -4, 7, 7, 0.5}), make_int(1)});
  // The standard error is read by position, so it must stay the first output of the body. The
  // comparison is exact because with k = 1 no autocorrelation is added to the 1 under the root.
  EXPECT_EQ(dict_pairs(*got)[0].second.as_float(), std::sqrt(1.0 / 5));
}

// ---- Dickey-Fuller and augmented Dickey-Fuller ----

TEST(UnitRootTests, WorkedExamplesThroughTheFront) {
  // The change in x is regressed on the previous value, with a constant for c, a constant and
  // trend for ct, and p lagged changes; tau is gamma / se and nobs is n - 1 - p. For 1..8 without
  // a constant, gamma is 28/140 = 0.2, the residual sum is 1.4 over 6 degrees, se is 0.040825 and
  // tau is 4.898979. For 8 values the lag limit with a constant is 4 - 1 - 1 = 2, so p = 3 is
  // refused there and p = 2 gets as far as the collinearity test. Without a constant p = 3 passes
  // the limit but leaves 4 rows for 4 coefficients.
  const std::vector<FrontCase> cases = {
      {"dickey_fuller_test", R"({"x": "10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4, 12.0, 12.9", "regression": "c"})",
       R"(SOLVED [["tau",-0.9278578505517094,""],["gamma",-0.2695852534562221,""],["se",0.290545856023016,""],["nobs",9,""]])"},
      {"dickey_fuller_test", R"({"x": "5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, 3.9, 4.3, 4.1", "regression": "ct"})",
       R"(SOLVED [["tau",-7.299770866115297,""],["gamma",-1.5658627087198504,""],["se",0.21450847395613556,""],["nobs",11,""]])"},
      {"dickey_fuller_test", R"({"x": "1.2, -0.5, 0.8, -1.1, 0.3, 0.9, -0.7, 0.4, -0.2, 0.6", "regression": "n"})",
       R"(SOLVED [["tau",-6.830317225227973,""],["gamma",-1.5945419103313838,""],["se",0.23345063746701214,""],["nobs",9,""]])"},
      {"dickey_fuller_test", R"({"x": "10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4, 12.0, 12.9"})",
       R"(SOLVED [["tau",-0.9278578505517094,""],["gamma",-0.2695852534562221,""],["se",0.290545856023016,""],["nobs",9,""]])"},
      {"dickey_fuller_test", R"({"x": "3, 3, 3, 3, 3, 3, 3, 3"})",
       R"(INVALID_INPUT Dickey-Fuller unit-root statistic: the series must not be constant.)"},
      {"dickey_fuller_test", R"({"x": "1, 2, 3, 4, 5, 6, 7, 8", "regression": "n"})",
       R"(SOLVED [["tau",4.898979485566357,""],["gamma",0.19999999999999998,""],["se",0.0408248290463863,""],["nobs",7,""]])"},
      {"dickey_fuller_test", R"({"x": "1, 2, 3, 4, 5, 6, 7, 8", "regression": "ct"})",
       R"(INVALID_INPUT Dickey-Fuller unit-root statistic: the regressors are collinear.)"},
      {"dickey_fuller_test", R"({"x": "1, 2, 3, 4, 5, 6, 7, 8", "regression": "c"})",
       R"(INVALID_INPUT Dickey-Fuller unit-root statistic: the regression fits the series exactly, so it leaves no residual variance to test.)"},
      {"augmented_dickey_fuller_test", R"({"x": "10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4, 12.0, 12.9, 12.5, 13.4", "p": 2, "regression": "c"})",
       R"(SOLVED [["tau",-1.1865317507333888,""],["gamma",-0.039052598225601906,""],["se",0.03291323489781349,""],["nobs",9,""]])"},
      {"augmented_dickey_fuller_test", R"({"x": "10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4, 12.0, 12.9, 12.5, 13.4", "p": 0})",
       R"(SOLVED [["tau",-0.9077333726987994,""],["gamma",-0.20250297973778358,""],["se",0.22308641042437177,""],["nobs",11,""]])"},
      {"augmented_dickey_fuller_test", R"({"x": "10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4, 12.0, 12.9, 12.5, 13.4", "p": 3})",
       R"(SOLVED [["tau",-0.5708100415275209,""],["gamma",-0.0290371343253992,""],["se",0.05087004819973758,""],["nobs",8,""]])"},
      {"augmented_dickey_fuller_test", R"({"x": "5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, 3.9, 4.3, 4.1, 4.8, 4.0", "p": 1, "regression": "ct"})",
       R"(SOLVED [["tau",-2.1421442423157773,""],["gamma",-1.10284602556976,""],["se",0.5148327567230123,""],["nobs",12,""]])"},
      {"augmented_dickey_fuller_test", R"({"x": "1, 3, 2, 4, 3, 5, 4, 6", "p": 6})",
       R"(INVALID_INPUT Augmented Dickey-Fuller statistic: too many lags for the series length (p <= n/2 - deterministic terms - 1).)"},
      {"augmented_dickey_fuller_test", R"({"x": "1, 3, 2, 4, 3, 5, 4, 6", "p": 3, "regression": "n"})",
       R"(INVALID_INPUT Augmented Dickey-Fuller statistic: the series is too short for this regression.)"},
      {"augmented_dickey_fuller_test", R"({"x": "1, 3, 2, 4, 3, 5, 4, 6", "p": 2, "regression": "c"})",
       R"(INVALID_INPUT Augmented Dickey-Fuller statistic: the regressors are collinear.)"},
      {"augmented_dickey_fuller_test", R"({"x": "1, 3, 2, 4, 3, 5, 4, 6", "p": 3, "regression": "c"})",
       R"(INVALID_INPUT Augmented Dickey-Fuller statistic: too many lags for the series length (p <= n/2 - deterministic terms - 1).)"},
  };
  expect_answers(cases);
}

TEST(UnitRootTests, RefusalsTheFrontLetsNoInputReach) {
  // Twelve values leave room for lags: with a constant the limit is 6 - 1 - 1 = 4. The rows with p
  // = 13, -1 or 1.5 are refused by the plain checks on p, before that tighter limit is applied.
  const PyValue x = floats({10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4, 12.0, 12.9, 12.5, 13.4});
  // The plain Dickey-Fuller body takes no lag argument, so its second argument is the regression,
  // and the integer 1 placed there is refused as an unknown regression. In the last row 9 values
  // with a constant and trend allow p = 4 - 2 - 1 = 1, so that series passes the limit and is
  // refused only for its regressors.
  expect_refusals({
      {"augmented_dickey_fuller_test", {x, make_int(13), make_str("c")},
       "the number of lagged differences must be at most 12"},
      {"augmented_dickey_fuller_test", {x, make_int(-1), make_str("c")},
       "the number of lagged differences must be at least 0"},
      {"augmented_dickey_fuller_test", {x, make_float(1.5), make_str("c")},
       "the number of lagged differences must be a whole number"},
      {"augmented_dickey_fuller_test", {x, make_int(1), make_str("ctt")}, "the regression must be n, c or ct"},
      {"dickey_fuller_test", {x, make_int(1)}, "the regression must be n, c or ct"},
      {"dickey_fuller_test", {floats({1, kNaN, 3}), make_str("c")}, "the series must contain finite numbers only"},
      // No length check of its own: a short series meets the lag limit.
      {"dickey_fuller_test", {floats({1, 2, 4}), make_str("c")},
       "too many lags for the series length (p <= n/2 - deterministic terms - 1)"},
      {"augmented_dickey_fuller_test", {floats({1, 3, 2, 4, 3, 5, 4, 6, 5}), make_int(1), make_str("ct")},
       "the regressors are collinear"},
  });
  // An absent or empty regression is a constant.
  EXPECT_EQ(py_repr(*call_body("dickey_fuller_test", {x, make_none()})),
            py_repr(*call_body("augmented_dickey_fuller_test", {x, make_int(0), make_str("c")})));
}

// An exact fit (se = 0) is a runtime error, not a refusal.
TEST(UnitRootTests, DegenerateFitsAreRefused) {
  // In the doubling series each change equals the previous value, so gamma = 1 fits without any
  // residual. In the second row the steps of 0.1 differ only in their last places, and dividing by
  // an error built from that noise would give a large but meaningless tau.
  expect_refusals({
      {"dickey_fuller_test", {floats({2, 4, 8, 16, 32, 64, 128, 256}), make_str("n")},
       "the regression fits the series exactly, so it leaves no residual variance to test"},
      // An exact line up to rounding: the noise is no residual variance either.
      {"dickey_fuller_test", {floats({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}), make_str("c")},
       "the regression fits the series exactly, so it leaves no residual variance to test"},
  });
}

// ---- KPSS ----

TEST(KpssTest, WorkedExamplesThroughTheFront) {
  // The statistic is the sum of the squared partial sums of the residuals over n^2 times the
  // long-run variance, whose lag l has the weight 1 - l / (nlags + 1). For 1, 3, 2, 4 with one lag
  // the residuals are -1.5, 0.5, -0.5, 1.5; the variance is (5 - 2 * 0.5 * 1.75) / 4 = 0.8125, the
  // partial sums' squares add to 5.5, and 5.5 / 16 / 0.8125 = 0.423077. Up to n - 1 lags are
  // taken. A straight line with a trend removed leaves no variance to divide by and is refused.
  const std::vector<FrontCase> cases = {
      {"kpss_test", R"({"x": "10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4", "nlags": 2, "regression": "c"})",
       R"(SOLVED [["kpss",0.4012750353062015,""],["long_run_variance",0.8113541666666667,""]])"},
      {"kpss_test", R"({"x": "10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4", "nlags": 0})",
       R"(SOLVED [["kpss",0.6874587594853188,""],["long_run_variance",0.47359375000000026,""]])"},
      {"kpss_test", R"({"x": "10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4", "nlags": 2, "regression": "ct"})",
       R"(SOLVED [["kpss",0.12366719082222943,""],["long_run_variance",0.022607119236583643,""]])"},
      {"kpss_test", R"({"x": "5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, 3.9", "nlags": 1, "regression": "ct"})",
       R"(SOLVED [["kpss",0.14108291674576595,""],["long_run_variance",0.057465454545454556,""]])"},
      {"kpss_test", R"({"x": "5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, 3.9", "nlags": 1, "regression": "c"})",
       R"(SOLVED [["kpss",0.2662137121680033,""],["long_run_variance",0.06476,""]])"},
      // A subnormal long-run variance (exact: 1.989e-320) and the statistic
      // to 2 units in the last place of its exact 0.34035659584495154.
      {"kpss_test", R"({"x": "2.3e-160, 1.1e-160, 4.7e-160, 3.2e-160, 5.9e-160, 2.8e-160, 6.1e-160, 3.3e-160", "nlags": 1})",
       R"(SOLVED [["kpss",0.34035659584495165,""],["long_run_variance",1.989e-320,""]])"},
      {"kpss_test", R"({"x": "1, 3, 2, 4", "nlags": 1})",
       R"(SOLVED [["kpss",0.4230769230769231,""],["long_run_variance",0.8125,""]])"},
      {"kpss_test", R"({"x": "10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4", "nlags": 7})",
       R"(SOLVED [["kpss",0.5000000000000004,""],["long_run_variance",0.6511523437500002,""]])"},
      {"kpss_test", R"({"x": "10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4", "nlags": 8})",
       R"(INVALID_INPUT KPSS stationarity statistic: the number of lags must be less than n.)"},
      {"kpss_test", R"({"x": "1, 2, 3, 4, 5, 6, 7, 8", "nlags": 2, "regression": "ct"})",
       R"(INVALID_INPUT KPSS stationarity statistic: the long-run variance estimate is not positive.)"},
      {"kpss_test", R"({"x": "1, 2, 3, 4, 5, 6, 7, 8", "nlags": 2, "regression": "c"})",
       R"(SOLVED [["kpss",0.40305118110236215,""],["long_run_variance",10.583333333333334,""]])"},
      {"kpss_test", R"({"x": "1, 3, 2, 4, 3"})",
       R"(NEEDS_INPUT kpss_test needs nlags (Bartlett lags in the long-run variance). Example: solve('kpss_test', x='10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4', nlags=2, regression='c').)"},
      {"kpss_test", R"({"x": "4, 4, 4, 4", "nlags": 1})",
       R"(INVALID_INPUT KPSS stationarity statistic: the series must not be constant.)"},
  };
  expect_answers(cases);
}

TEST(KpssTest, RefusalsTheFrontLetsNoInputReach) {
  const PyValue x = floats({10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4});
  // The row with 8 lags and regression n breaks two rules at once, since 8 is also not less than
  // n. The regression message is the one expected, so the regression is tested before the lag
  // bound.
  expect_refusals({
      {"kpss_test", {floats({3, 1, 2}), make_int(1), make_str("c")}, "the series needs at least 4 values"},
      {"kpss_test", {x, make_int(-1), make_str("c")}, "the number of lags must be at least 0"},
      {"kpss_test", {x, make_float(0.5), make_str("c")}, "the number of lags must be a whole number"},
      {"kpss_test", {x, make_int(2), make_str("n")}, "the KPSS regression must be c (level) or ct (trend)"},
      {"kpss_test", {x, make_int(8), make_str("n")}, "the KPSS regression must be c (level) or ct (trend)"},
      {"kpss_test", {floats({1, 2, kInf, 3}), make_int(1), make_str("c")},
       "the series must contain finite numbers only"},
  });
  // An empty regression is read as c: the result is that of the first worked example, which names
  // c.
  EXPECT_EQ(py_repr(*call_body("kpss_test", {x, make_int(2), make_str("")})),
            "{'kpss': 0.4012750353062015, 'long_run_variance': 0.8113541666666667}");
}

// ---- cross-correlation ----

TEST(CrossCorrelation, WorkedExamplesThroughTheFront) {
  // The lag k value pairs x at t + k with y at t and divides by the root of both full sums of
  // squares, however few pairs the lag leaves. For the first pair of series both sums are 17.5 and
  // the lag 1 products add to 11.25, giving 0.642857. At lag 5 a single product, -3.75, gives
  // -0.214286. When both series are constant, x is the one named.
  const std::vector<FrontCase> cases = {
      {"cross_correlation_at_lag", R"({"x": "1, 3, 2, 5, 4, 6", "y": "2, 1, 4, 3, 6, 5", "k": 1})",
       R"(SOLVED [["ccf",0.6428571428571429,""]])"},
      {"cross_correlation_at_lag", R"({"x": "10, 12, 11, 15, 14, 18, 17", "y": "8, 11, 10, 12, 16, 15, 19", "k": 2})",
       R"(SOLVED [["ccf",0.24261968751641486,""]])"},
      {"cross_correlation_at_lag", R"({"x": "1, 3, 2", "y": "2, 1, 4, 3", "k": 1})",
       R"(INVALID_INPUT Sample cross-correlation at lag k: x and y must have the same length.)"},
      {"cross_correlation_at_lag", R"({"x": "1, 3, 2, 5, 4, 6", "y": "2, 1, 4, 3, 6, 5", "k": 5})",
       R"(SOLVED [["ccf",-0.2142857142857143,""]])"},
      {"cross_correlation_at_lag", R"({"x": "1, 3, 2, 5, 4, 6", "y": "2, 1, 4, 3, 6, 5", "k": 6})",
       R"(INVALID_INPUT Sample cross-correlation at lag k: the lag k must be at most 5.)"},
      {"cross_correlation_at_lag", R"({"x": "1, 3, 2", "y": "5, 5, 5", "k": 1})",
       R"(INVALID_INPUT Sample cross-correlation at lag k: y must not be constant.)"},
      {"cross_correlation_at_lag", R"({"x": "5, 5, 5", "y": "4, 4, 4", "k": 1})",
       R"(INVALID_INPUT Sample cross-correlation at lag k: x must not be constant.)"},
      {"cross_correlation_best_lag", R"({"x": "1, 3, 2, 5, 4, 6, 5, 8", "y": "3, 2, 5, 4, 6, 5, 8, 7", "K": 3})",
       R"(SOLVED [["lag",1,""],["ccf",0.713656664657495,""]])"},
      {"cross_correlation_best_lag", R"({"x": "10, 12, 11, 15, 14, 18, 17, 20", "y": "12, 11, 15, 14, 18, 17, 20, 19", "K": 2})",
       R"(SOLVED [["lag",0,""],["ccf",0.7642460644001373,""]])"},
      {"cross_correlation_best_lag", R"({"x": "1, 0, 0, 1, 0", "y": "0, 0, 1, 2, 2", "K": 1})",
       R"(SOLVED [["lag",1,""],["ccf",0.18257418583505536,""]])"},
      {"cross_correlation_best_lag", R"({"x": "1, 0, 0, 1, 0", "y": "0, 0, 1, 2, 2", "K": 0})",
       R"(SOLVED [["lag",0,""],["ccf",0.0,""]])"},
      {"cross_correlation_best_lag", R"({"x": "0, -3.7, -40, 2.1", "y": "0, -3.7, -40, 2.1", "K": 3})",
       R"(SOLVED [["lag",0,""],["ccf",0.9999999999999998,""]])"},
      {"cross_correlation_best_lag", R"({"x": "1, 3, 2, 5, 4, 6", "y": "2, 1, 4, 3, 6, 5", "K": 6})",
       R"(INVALID_INPUT Lag of the strongest cross-correlation: the largest lag K must be at most 5.)"},
  };
  expect_answers(cases);
}

TEST(CrossCorrelation, RefusalsTheFrontLetsNoInputReach) {
  const PyValue x = floats({1, 3, 2, 5, 4, 6});
  const PyValue y = floats({2, 1, 4, 3, 6, 5});
  // The first row has a NaN in x, unequal lengths and too few values in y, and is refused for the
  // NaN, so x is checked for finite numbers first. A two-value pair is refused although the
  // lengths agree and lag 0 would leave two products.
  expect_refusals({
      {"cross_correlation_at_lag", {floats({1, kNaN, 2}), floats({1}), make_int(0)},
       "x must contain finite numbers only"},
      {"cross_correlation_at_lag", {x, floats({1, 2, 3, 4, 5, kInf}), make_int(0)},
       "y must contain finite numbers only"},
      {"cross_correlation_at_lag", {floats({1, 2}), floats({2, 1}), make_int(0)}, "x needs at least 3 values"},
      {"cross_correlation_at_lag", {x, y, make_int(-1)}, "the lag k must be at least 0"},
      {"cross_correlation_at_lag", {x, y, make_float(0.25)}, "the lag k must be a whole number"},
      {"cross_correlation_best_lag", {x, y, make_int(-1)}, "the largest lag K must be at least 0"},
      {"cross_correlation_best_lag", {x, y, make_bool(false)}, "the largest lag K must be a whole number"},
      {"cross_correlation_best_lag", {floats({4, 4, 4}), floats({1, 1, 1}), make_int(0)}, "x must not be constant"},
  });
}

// Lags are tried 0, 1, -1, 2, -2, ...: equal absolute values keep the first.
TEST(CrossCorrelation, BestLagAgreesWithTheLagProcedure) {
  const PyValue x = floats({1, 3, 2, 5, 4, 6, 5, 8});
  const PyValue y = floats({3, 2, 5, 4, 6, 5, 8, 7});
  const PyResult best = call_body("cross_correlation_best_lag", {x, y, make_int(3)});
  const PyResult at = call_body("cross_correlation_at_lag", {x, y, make_int(1)});
  // The two bodies list their outputs differently: the best-lag body gives the lag first and the
  // correlation second, the other only the correlation. The comparison is exact, so the search
  // must arrive at the very double the single-lag body returns.
  EXPECT_EQ(dict_pairs(*best)[1].second.as_float(), dict_pairs(*at)[0].second.as_float());
  // x = y: r(-k) = r(k) exactly, and lag 1 wins over lag -1.
  const PyValue z = floats({0, -3.7, -40, 2.1, 5});
  // A series against itself correlates fully at lag 0, so no other lag can be stronger and lag 0,
  // tried first, is kept.
  const PyResult mirrored = call_body("cross_correlation_best_lag", {z, z, make_int(1)});
  EXPECT_EQ(py_repr(*mirrored), "{'lag': 0, 'ccf': 1.0}");
  // The deviations are 0.6, -0.4, -0.4, 0.6, -0.4 for x and -1, -1, 0, 1, 1 for y. Their products
  // add to 0 at lag 0, to 0.4 at lag 1 and to -0.4 at lag -1. Lags 1 and -1 tie in absolute value,
  // and lag 1 is tried first, so the answer is +0.4 / sqrt(1.2 * 4) = 0.182574. Trying -1 first
  // would change both the lag and the sign.
  const PyResult tie =
      call_body("cross_correlation_best_lag", {floats({1, 0, 0, 1, 0}), floats({0, 0, 1, 2, 2}), make_int(1)});
  EXPECT_EQ(py_repr(*tie), "{'lag': 1, 'ccf': 0.18257418583505536}");
}

// Every lag of the worked best-lag example: r_xy(-k) is r_yx(k).
TEST(CrossCorrelation, EachLagOfTheWorkedExample) {
  const PyValue x = floats({1, 3, 2, 5, 4, 6, 5, 8});
  const PyValue y = floats({3, 2, 5, 4, 6, 5, 8, 7});
  // Lag 1 is left out because the worked best-lag example already gives it as 0.713657. Every
  // value here is smaller than that, the nearest being 0.618502 at lag -1, which is why that
  // example answers lag 1.
  const std::map<int, std::string> expected = {{-3, "0.118943"}, {-2, "0.055507"}, {-1, "0.618502"},
                                               {0, "0.602643"},  {2, "0.039648"},  {3, "0.071366"}};
  for (const auto& [lag, value] : expected) {
    // The single-lag body refuses a negative lag, so the value at lag -k is obtained by swapping
    // the two series and asking for lag k.
    const PyResult got = lag < 0 ? call_body("cross_correlation_at_lag", {y, x, make_int(-lag)})
                                 : call_body("cross_correlation_at_lag", {x, y, make_int(lag)});
    ASSERT_TRUE(got) << lag;
    EXPECT_TRUE(agrees_to_digits(dict_pairs(*got)[0].second.as_float(), value)) << lag;
  }
}

// Squares that would under- or overflow do not: each series is scaled by a
// power of two, which leaves every correlation as it is.
TEST(CrossCorrelation, DegenerateScales) {
  // Squaring 1e-170 gives 1e-340, which underflows to zero and would make the first series look
  // constant; squaring 1e155 overflows. For 0, 1, -1 against 1, 0, 1 the products add to -1 and
  // the sums of squares are 2 and 2/3, so lag 0 gives -1 / sqrt(4/3) = -0.866025. Lag 1 has the
  // same size with the opposite sign, and the last row keeps lag 0 because it is tried first.
  expect_bodies({
      {"cross_correlation_at_lag", {floats({0, 1e-170, 2e-170}), floats({1, 0, 1}), make_int(0)}, "{'ccf': 0.0}"},
      {"cross_correlation_at_lag", {floats({0, 1e155, -1e155}), floats({1, 0, 1}), make_int(0)},
       "{'ccf': -0.8660254037844385}"},
      {"cross_correlation_best_lag", {floats({0, 1e155, -1e155}), floats({1, 0, 1}), make_int(1)},
       "{'lag': 0, 'ccf': -0.8660254037844385}"},
  });
}

// ---- the pack's documented questions ----

const std::set<std::string>& group_keys() {
  // This set selects the documented questions to run and must equal the set of keys found in the
  // golden cases. A procedure added here therefore also needs golden rows, and each of its
  // documented questions returned by the lookup needs an entry in the table of expected values.
  static const std::set<std::string> keys = {
      "sample_autocovariance", "sample_autocorrelation", "sample_partial_autocorrelation",
      "box_pierce_test", "ljung_box_test", "bartlett_standard_error",
      "dickey_fuller_test", "augmented_dickey_fuller_test", "kpss_test",
      "cross_correlation_at_lag", "cross_correlation_best_lag"};
  return keys;
}

// Every solved documented question of these procedures with the values its
// procedure's description gives (to the digits given there), and every
// variant the pack lists beside it solved.
TEST(CorrelationTestsGroup, DocumentedQuestionsSolveWithTheirValues) {
  // The table is keyed by the question's exact text, so a reworded question counts as a new one.
  // The values are text because the number of digits written sets the tolerance: "0.3333333" asks
  // for 7 digits. An output left out of an entry is not compared.
  const std::map<std::string, std::vector<std::pair<std::string, std::string>>> expected = {
      {"Find the lag 2 autocovariance of [4, 6, 5, 8, 7, 9, 8, 10].", {{"acov", "1.60546875"}, {"gamma0", "3.609375"}}},
      {"Compute the sample autocovariance at lag 1 of [1.5, 2.5, 2.0, 3.5, 3.0].",
       {{"acov", "0.0"}, {"gamma0", "0.5"}}},
      {"Find the lag 1 autocorrelation of [4, 6, 5, 8, 7, 9, 8, 10].", {{"acf", "0.27218615"}}},
      {"Compute the sample autocorrelation at lag 3 of [12, 15, 11, 18, 14, 19, 13, 20, 16].",
       {{"acf", "-0.42916667"}}},
      {"Find the partial autocorrelation at lag 2 of [4, 6, 5, 8, 7, 9, 8, 10, 9, 12].", {{"pacf", "0.4016582"}}},
      {"Compute the PACF at lag 3 of [3.1, 2.4, 3.9, 3.3, 4.6, 3.8, 5.0, 4.1, 5.6, 4.9, 6.2, 5.1].",
       {{"pacf", "-0.38012918"}}},
      {"Perform the Box-Pierce test with 3 lags on [4, 6, 5, 8, 7, 9, 8, 10, 9, 12, 11, 13].",
       {{"q", "6.943896"}, {"p_value", "0.07370766"}, {"df", "3"}}},
      {"Compute the Box-Pierce test statistic with h = 5 for the residuals [0.5, -0.3, 0.8, -0.1, 0.2, -0.6, 0.4, "
       "0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6].",
       {{"q", "8.013903"}, {"p_value", "0.1554711"}, {"df", "5"}}},
      {"Perform the Box-Pierce test with 6 lags and 2 fitted parameters on the residuals [0.5, -0.3, 0.8, -0.1, 0.2, "
       "-0.6, 0.4, 0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6].",
       {{"q", "8.657526"}, {"p_value", "0.0702536"}, {"df", "4"}}},
      {"Perform the Ljung-Box test with 3 lags on [4, 6, 5, 8, 7, 9, 8, 10, 9, 12, 11, 13].",
       {{"q", "9.319102"}, {"p_value", "0.02533577"}, {"df", "3"}}},
      {"Compute the Ljung-Box test statistic with h = 5 for the residuals [0.5, -0.3, 0.8, -0.1, 0.2, -0.6, 0.4, "
       "0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6].",
       {{"q", "10.42251"}, {"p_value", "0.06411142"}, {"df", "5"}}},
      {"Perform the Ljung-Box test with 6 lags and 2 fitted parameters on the residuals [0.5, -0.3, 0.8, -0.1, 0.2, "
       "-0.6, 0.4, 0.1, -0.2, 0.7, -0.4, 0.3, 0.0, -0.5, 0.6].",
       {{"q", "11.63824"}, {"p_value", "0.02025427"}, {"df", "4"}}},
      {"Find the Bartlett standard error of the lag 3 autocorrelation of [4, 6, 5, 8, 7, 9, 8, 10, 9, 12].",
       {{"se", "0.4144598"}, {"half_width_95", "0.8123263"}, {"acf", "-0.04108527"}}},
      {"What is the standard error of the sample autocorrelation at lag 1 of [12, 15, 11, 18, 14, 19, 13, 20, 16]?",
       {{"se", "0.3333333"}, {"half_width_95", "0.6533213"}, {"acf", "-0.4222222"}}},
      {"Compute the Dickey-Fuller statistic with a constant for [10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4, "
       "12.0, 12.9].",
       {{"tau", "-0.9278578506"}, {"gamma", "-0.2695852535"}, {"se", "0.2905458560"}, {"nobs", "9"}}},
      {"Find the Dickey-Fuller test statistic with constant and trend for [5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, "
       "4.5, 3.9, 4.3, 4.1].",
       {{"tau", "-7.299770866"}, {"gamma", "-1.565862709"}, {"se", "0.2145084740"}, {"nobs", "11"}}},
      {"Compute the Dickey-Fuller statistic with no constant for [1.2, -0.5, 0.8, -1.1, 0.3, 0.9, -0.7, 0.4, -0.2, "
       "0.6].",
       {{"tau", "-6.830317225"}, {"gamma", "-1.594541910"}, {"se", "0.2334506375"}, {"nobs", "9"}}},
      {"Compute the augmented Dickey-Fuller statistic with 2 lags and a constant for [10.2, 10.8, 10.5, 11.3, 11.0, "
       "11.9, 11.6, 12.4, 12.0, 12.9, 12.5, 13.4].",
       {{"tau", "-1.186531751"}, {"gamma", "-0.03905259823"}, {"se", "0.03291323490"}, {"nobs", "9"}}},
      {"Find the ADF statistic with 1 lag, constant and trend, for [5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, "
       "3.9, 4.3, 4.1, 4.8, 4.0].",
       {{"tau", "-2.142144242"}, {"gamma", "-1.102846026"}, {"se", "0.5148327567"}, {"nobs", "12"}}},
      {"Compute the KPSS statistic for level stationarity with 2 lags for [10.2, 10.8, 10.5, 11.3, 11.0, 11.9, "
       "11.6, 12.4].",
       {{"kpss", "0.4012750353"}, {"long_run_variance", "0.8113541667"}}},
      {"Find the KPSS statistic for trend stationarity with 1 lag for [5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, "
       "3.9].",
       {{"kpss", "0.1410829167"}, {"long_run_variance", "0.05746545455"}}},
      {"Compute the cross-correlation at lag 1 between x = [1, 3, 2, 5, 4, 6] and y = [2, 1, 4, 3, 6, 5].",
       {{"ccf", "0.6428571429"}}},
      {"Find the sample cross-correlation at lag 2 of x = [10, 12, 11, 15, 14, 18, 17] and y = [8, 11, 10, 12, 16, "
       "15, 19].",
       {{"ccf", "0.2426196875"}}},
      {"At which lag up to 3 is the cross-correlation strongest between x = [1, 3, 2, 5, 4, 6, 5, 8] and y = [3, 2, "
       "5, 4, 6, 5, 8, 7]?",
       {{"lag", "1"}, {"ccf", "0.7136566647"}}},
      {"Find the lag with the largest cross-correlation, max lag 2, of x = [10, 12, 11, 15, 14, 18, 17, 20] and y = "
       "[12, 11, 15, 14, 18, 17, 20, 19].",
       {{"lag", "0"}, {"ccf", "0.7642460644"}}},
  };
  // Questions are collected as a set, so a text that comes up twice counts once when the sizes are
  // compared at the end.
  std::set<std::string> seen;
  for (const Json* form : documented_forms(group_keys())) {
    const std::string question = form->find("q")->as_string();
    seen.insert(question);
    EXPECT_EQ(form->find("outcome")->as_string(), "SOLVED") << question;
    const SolveResult answer = answer_of(form->find("key")->as_string(), *form->find("inputs"));
    ASSERT_EQ(answer.outcome, "SOLVED") << question << ": " << answer.message;
    const auto it = expected.find(question);
    // A solved question without an entry stops the test here, before the iterator is dereferenced.
    // This is one half of the match between the pack and the table.
    ASSERT_NE(it, expected.end()) << "no expected values for: " << question;
    for (const auto& [name, value] : it->second) {
      // Outputs are found by name, so their order in the answer does not matter, and a missing one
      // stops the test before its row is read.
      const auto row = std::ranges::find(answer.values, name, &ValueRow::name);
      ASSERT_NE(row, answer.values.end()) << question << " " << name;
      EXPECT_TRUE(agrees_to_digits(*row->value.number_as_double(), value)) << question << " " << name << " "
                                                                         << json_text(row->value);
    }
    expect_variants_solved(*form);
  }
  // This is the other half of the match: every question seen was found in the table, so equal
  // sizes mean that no entry of the table lacks its question in the pack.
  EXPECT_EQ(seen.size(), expected.size());
}

// The documented questions the pack expects to be refused or to ask for more,
// with the inputs each question carries.
TEST(CorrelationTestsGroup, DocumentedQuestionsThatAreNotSolved) {
  // The question serves only to look up the outcome the pack records. The key and inputs are what
  // is run, written out by hand, and the answer is the whole text expected back.
  struct Unsolved {
    const char* question;
    const char* key;
    const char* inputs;
    const char* answer;
  };
  static constexpr Unsolved cases[] = {
      {"Find the autocovariance at lag 7 of [1, 2, 3].", "sample_autocovariance", R"({"x": "1, 2, 3", "k": 7})",
       "INVALID_INPUT Sample autocovariance at lag k: the lag k must be at most 2."},
      {"Find the lag 9 autocorrelation of [1, 2, 3].", "sample_autocorrelation", R"({"x": "1, 2, 3", "k": 9})",
       "INVALID_INPUT Sample autocorrelation at lag k: the lag k must be at most 2."},
      {"Find the autocorrelation of [1, 2, 3, 5].", "sample_autocorrelation", R"({"x": "1, 2, 3, 5"})",
       "NEEDS_INPUT sample_autocorrelation needs k (the lag k (1 <= k <= n - 1)). Example: "
       "solve('sample_autocorrelation', x='4, 6, 5, 8, 7, 9, 8, 10', k=1)."},
      {"Find the partial autocorrelation at lag 3 of [1, 2, 4, 3, 5].", "sample_partial_autocorrelation",
       R"({"x": "1, 2, 4, 3, 5", "k": 3})",
       "INVALID_INPUT Sample partial autocorrelation at lag k: the lag k must be less than n/2."},
      {"Perform the Box-Pierce test on [1, 3, 2, 4, 3].", "box_pierce_test", R"({"x": "1, 3, 2, 4, 3"})",
       "NEEDS_INPUT box_pierce_test needs h (the number of lags h). Example: solve('box_pierce_test', x='4, 6, 5, 8, "
       "7, 9, 8, 10, 9, 12, 11, 13', h=3)."},
      {"Perform the Ljung-Box test on [1, 3, 2, 4, 3].", "ljung_box_test", R"({"x": "1, 3, 2, 4, 3"})",
       "NEEDS_INPUT ljung_box_test needs h (the number of lags h). Example: solve('ljung_box_test', x='4, 6, 5, 8, "
       "7, 9, 8, 10, 9, 12, 11, 13', h=3)."},
      {"Compute the Dickey-Fuller statistic for [3, 3, 3, 3, 3, 3, 3, 3].", "dickey_fuller_test",
       R"({"x": "3, 3, 3, 3, 3, 3, 3, 3"})",
       "INVALID_INPUT Dickey-Fuller unit-root statistic: the series must not be constant."},
      {"Compute the augmented Dickey-Fuller statistic with 6 lags for [1, 3, 2, 4, 3, 5, 4, 6].",
       "augmented_dickey_fuller_test", R"({"x": "1, 3, 2, 4, 3, 5, 4, 6", "p": 6})",
       "INVALID_INPUT Augmented Dickey-Fuller statistic: too many lags for the series length (p <= n/2 - "
       "deterministic terms - 1)."},
      {"Compute the KPSS statistic for [1, 3, 2, 4, 3].", "kpss_test", R"({"x": "1, 3, 2, 4, 3"})",
       "NEEDS_INPUT kpss_test needs nlags (Bartlett lags in the long-run variance). Example: solve('kpss_test', "
       "x='10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, 12.4', nlags=2, regression='c')."},
      {"Compute the cross-correlation at lag 1 between x = [1, 3, 2] and y = [2, 1, 4, 3].",
       "cross_correlation_at_lag", R"({"x": "1, 3, 2", "y": "2, 1, 4, 3", "k": 1})",
       "INVALID_INPUT Sample cross-correlation at lag k: x and y must have the same length."},
  };
  // Outcomes are gathered from every form in the model, not only from those of this group, and if
  // a question occurs more than once the last form decides.
  std::map<std::string, std::string> pack_outcome;
  for (const Json& form : model().forms) pack_outcome[form.find("q")->as_string()] = form.find("outcome")->as_string();
  for (const Unsolved& c : cases) {
    // This has to stop the test, because the subscript further down would add an empty outcome for
    // an unknown question, and comparing a prefix of length zero would then succeed without
    // testing anything.
    ASSERT_TRUE(pack_outcome.contains(c.question)) << c.question;
    const std::string answer = outcome_of(c.key, *parse_json(c.inputs));
    EXPECT_EQ(answer, c.answer) << c.question;
    // The answer text begins with the outcome word, so cutting it to the length of the pack's word
    // compares the two. It ties the hand-written answers to the pack: if the pack's outcome
    // changed, this would fail even where the full text still matched.
    EXPECT_EQ(answer.substr(0, pack_outcome[c.question].size()), pack_outcome[c.question]) << c.question;
  }
}

// ---- golden files ----

// Worked examples and random series: the repr of the answer (or the error's
// kind and message) and the number of work-budget steps, exactly; the
// arguments are left as they were.
TEST(CorrelationTestsGroup, MatchesTheCPythonTranscriptionBitForBit) {
  const std::vector<Json> rows = golden_rows("correlation_tests/cases.jsonl");
  // The size is tested first because a loop over no rows would pass without comparing anything.
  ASSERT_GT(rows.size(), 500u) << "missing golden file";
  std::set<std::string> keys;
  for (const Json& c : rows) {
    expect_as_recorded(c);
    keys.insert(c.find("key")->as_string());
  }
  // The two sets must be equal, so a procedure without a golden case fails here, and so does a
  // golden case for a key outside the group.
  EXPECT_EQ(keys, group_keys());
}

// statsmodels' acovf, acf, pacf ("ldb"), acorr_ljungbox, adfuller, kpss and
// ccf with their options set to the procedures' definitions.
TEST(CorrelationTestsGroup, AgreesWithStatsmodels) {
  const std::vector<Json> rows = golden_rows("correlation_tests/statsmodels.jsonl");
  ASSERT_GE(rows.size(), 200u) << "missing golden file";
  for (const Json& c : rows) {
    const std::string key = c.find("key")->as_string();
    // Only the start of the row is kept, which is enough to identify the case in a failure message
    // without printing a long series.
    const std::string line = json_text(c).substr(0, 120);
    std::vector<PyValue> args;
    for (const Json& arg : c.find("args")->items()) args.push_back(value_of(arg));
    const PyResult got = call_body(key, args);
    ASSERT_TRUE(got) << line << " " << got.error().debug_text();
    // The outputs are put into a map because the expected values are looked up by name and may
    // cover only some of what the body returns.
    std::map<std::string, PyValue> outputs;
    for (const auto& [name, value] : dict_pairs(*got)) outputs[str_text(name)] = value;
    // An autocovariance is compared on the scale of the variance.
    const double scale = key == "sample_autocovariance" ? number(outputs["gamma0"]) : 1.0;
    for (const JsonMember& expect : c.find("expect")->members()) {
      const PyValue& ours = outputs[expect.key];
      if (expect.value.kind() == JsonKind::Array) {
        const std::vector<PyValue>& items = seq_items(ours);
        // The lengths must agree before the loop, since it indexes the expected array by the
        // positions of ours.
        ASSERT_EQ(items.size(), expect.value.items().size()) << line;
        for (std::size_t i = 0; i < items.size(); ++i)
          EXPECT_TRUE(close(number(items[i]), *expect.value.items()[i].number_as_double(), scale))
              << line << " " << expect.key << "[" << i << "]";
      } else {
        EXPECT_TRUE(close(number(ours), *expect.value.number_as_double(), scale))
            << line << " " << expect.key << ": " << number(ours) << " vs " << json_text(expect.value);
      }
    }
  }
}

// The chi-square tail against scipy's chi2.sf, before its 12-digit rounding.
TEST(CorrelationTestsGroup, ChiSquareTailAgreesWithScipy) {
  const std::vector<Json> rows = golden_rows("correlation_tests/chi2.jsonl");
  // The count is exact, so a shortened file is noticed as well as a missing one.
  ASSERT_EQ(rows.size(), 100u) << "missing golden file";
  for (const Json& c : rows) {
    const double q = *c.find("q")->number_as_double();
    const PyResult got = chi2_sf(make_float(q), make_int(*c.find("df")->number_as_int64()));
    ASSERT_TRUE(got);
    EXPECT_TRUE(close(got->as_float(), *c.find("sf")->number_as_double(), 0.0)) << json_text(c) << " got "
                                                                               << got->as_float();
  }
}

// A work limit passed inside a body ends it with the runtime's error, unchanged.
TEST(CorrelationTestsGroup, AWorkLimitStopsABody) {
  const PyValue x = floats({5, 9, 4, 8, 6, 7, 3, 8, 5, 9});
  // One call stands for each kind of computation, with arguments that are accepted, so each body
  // completes when no limit is set. The first run below depends on that to measure the steps.
  const std::vector<std::pair<const char*, std::vector<PyValue>>> calls = {
      {"sample_partial_autocorrelation", {x, make_int(2)}},
      {"ljung_box_test", {x, make_int(4), make_int(0), make_bool(true)}},
      {"augmented_dickey_fuller_test", {x, make_int(1), make_str("ct")}},
      {"kpss_test", {x, make_int(2), make_str("ct")}},
      {"cross_correlation_best_lag", {x, x, make_int(3)}},
  };
  for (const auto& [key, args] : calls) {
    // The counter is read before and after because it runs on from call to call; only the
    // difference belongs to this body.
    const std::uint64_t start = budget_counter();
    ASSERT_TRUE(call_body(key, args)) << key;
    // One step fewer than a full run is the largest allowance that must still stop the body, so it
    // shows that the final step is checked too. The small allowance of 3 stops it near the start.
    const std::uint64_t steps = budget_counter() - start;
    // Early in the checks, and at the very last step.
    for (const std::uint64_t allowed : {std::uint64_t{3}, steps - 1}) expect_work_limit_stops(key, args, allowed);
  }
}

// ---- each series in its own frame: level and unit cancel ----

// The 35 values of the statsmodels golden cases, and small integers.
const std::vector<double> kFrameSeries = {
    2.106365003639743, -1.285257287935896, 1.2230726758493078, 1.5858914950693819, 0.27331569767965297,
    -0.292212395945368, -0.6840215451027077, -1.3576729379041161, -0.5745248339707022, 1.2852316663161598,
    -1.1752975771175813, -0.9000218027352344, -0.4673611644397487, -0.8048866813963059, 1.4960723914239966,
    -0.43931446184576173, 0.6114469126502361, 1.1476315119993574, -1.4600639129934943, -0.6083024224803872,
    1.6526751026979472, 0.3279013836285613, -1.4744846580273654, 0.5116455627538663, -0.23159984605760192,
    0.3662864932557325, 0.3658198139510918, 1.896796660892089, 0.9405423810734586, 1.71875097859115,
    -2.6073850402314402, 1.654240846786526, 0.4070477922046355, 1.3569951389514163, -0.6963060559237035};
// Whole numbers are used for the tests on a level because they survive the move: from 2^52 to 2^53
// neighbouring doubles are 1 apart, so an integer added to 2^52 is held exactly, while a fraction
// would be rounded and the series itself would change.
const std::vector<double> kSmallIntegers = leading(small_integers(), 20);

// Each procedure of the family on a series x (and, for the cross-correlations,
// y: x rotated by three), with how its outputs move.
struct FamilyCall {
  // The key names the body to call directly, without the solving front, so the arguments must be
  // complete and in the body's own order.
  const char* key;
  std::vector<PyValue> rest;  // the arguments after the series
  // When set, a second series is made from the first and placed right after it, ahead of the
  // remaining arguments.
  bool two_series;
  // Each output is paired with the power of the unit it carries: 2 for an autocovariance, 0 for a
  // ratio that does not change. Whole-number outputs, such as the degrees of freedom or the best
  // lag, are not listed.
  std::vector<Output> outputs;
};

// The portmanteau rows pass the flag that belongs to their key, as the body follows the flag. The
// arguments have to suit every series used with them: h = 5 needs at least 6 values, the length of
// the constant series.
const std::vector<FamilyCall>& family_calls() {
  static const std::vector<FamilyCall> calls = {
      {"sample_autocovariance", {make_int(2)}, false, {{"acov", 2}, {"gamma0", 2}}},
      {"sample_autocorrelation", {make_int(2)}, false, {{"acf", 0}, {"acf_list", 0}}},
      {"sample_partial_autocorrelation", {make_int(3)}, false, {{"pacf", 0}, {"pacf_list", 0}}},
      {"box_pierce_test", {make_int(5), make_int(0), make_bool(false)}, false, {{"q", 0}, {"p_value", 0}}},
      {"ljung_box_test", {make_int(5), make_int(0), make_bool(true)}, false, {{"q", 0}, {"p_value", 0}}},
      {"bartlett_standard_error", {make_int(3)}, false, {{"se", 0}, {"half_width_95", 0}, {"acf", 0}}},
      {"cross_correlation_at_lag", {make_int(1)}, true, {{"ccf", 0}}},
      {"cross_correlation_best_lag", {make_int(3)}, true, {{"ccf", 0}}},
  };
  return calls;
}

// The series is taken by value because it is rotated in place for the second argument. The first
// argument is built before that, so it keeps the original order.
PyResult call_family(const FamilyCall& call, std::vector<double> x) {
  std::vector<PyValue> args = {floats(x)};
  if (call.two_series) {
    // A left rotation by three turns 1, 2, 3, 4, 5 into 4, 5, 1, 2, 3, and it needs at least three
    // values. The second series then holds at t what the first holds at t + 3, so lag 3 pairs
    // equal values, while the mean and variance of the two agree.
    std::rotate(x.begin(), x.begin() + 3, x.end());
    args.push_back(floats(x));
  }
  args.insert(args.end(), call.rest.begin(), call.rest.end());
  return call_body(call.key, args);
}

// The series in another unit gives the same statistics (the autocovariances
// times the unit squared): products of values near 1e-300 underflow and of
// values near 1e300 overflow, but not in the series' frame; an autocovariance
// near 1e-600 or 1e600 has no double and is refused.
TEST(SeriesFrames, AUnitChangesNoStatistic) {
  // The series is rewritten first and the rotation done afterwards, so both series of a
  // cross-correlation are always in the same unit. Only the two autocovariances move, by the unit
  // squared; for the rest the power is 0 and the unit must cancel.
  for (const FamilyCall& call : family_calls())
    expect_moves_with_series(call.key, [&](const Rewriting& w) { return call_family(call, w.of(kFrameSeries)); },
                             call.outputs, kUnits, {.of_underflow = true});
}

// A level far above the variation leaves every statistic as at level 0: the
// mean of the raw values would round at the level's last place.
TEST(SeriesFrames, ALevelChangesNoStatistic) {
  // The small integers replace the longer decimals of the unit test because they are still exact
  // on a level of 2^52. Any change in a statistic then comes from its computation and not from the
  // series.
  for (const FamilyCall& call : family_calls())
    expect_moves_with_series(call.key, [&](const Rewriting& w) { return call_family(call, w.of(kSmallIntegers)); },
                             call.outputs, levels({1e6, 1e12, 1e15, 0x1p52}));
}

// A series that is truly constant is still refused, in any unit or level;
// its autocovariances are 0.
TEST(SeriesFrames, AConstantSeriesStaysConstant) {
  for (const double value : {1e-300, 7.0, 0x1p52, 1e300}) {
    // Six values meet the minimum length of every call. For the partial autocorrelation k = 3 is
    // also not less than 6/2, yet the refusal expected is the one for a constant series, so
    // constancy is tested before that lag limit.
    const std::vector<double> x(6, value);
    for (const FamilyCall& call : family_calls()) {
      const std::string what = std::string(call.key) + " at " + py_repr(make_float(value));
      const PyResult got = call_family(call, x);
      // The autocovariance is the one member of the family that does not divide by the variance,
      // so a constant series has an answer there. Both values must be exactly 0.0, which needs
      // deviations that vanish completely even for 1e-300 and 1e300.
      if (std::string_view(call.key) == "sample_autocovariance") {
        EXPECT_EQ(shown(got), "{'acov': 0.0, 'gamma0': 0.0}") << what;
      } else {
        // Rotating a constant series leaves it constant, so both series of a cross-correlation
        // break the rule and x, tested first, is the one named.
        EXPECT_EQ(shown(got), refused(call.two_series ? "x must not be constant" : "the series must not be constant"))
            << what;
      }
    }
  }
}

}  // namespace
}  // namespace time_series

// ---- unit-root and KPSS statistics in any unit and on any level ----

namespace time_series {
namespace {

// A unit-root or stationarity statistic: its arguments after the series,
// how its outputs move, and whether its regression has a constant.
struct StatisticCall {
  const char* key;
  std::vector<PyValue> rest;
  std::vector<Output> outputs;
  // This defaults to true and is set to false for regression n. It decides which calls take part
  // in the test on levels, where a regression without a constant does change with the level.
  bool with_constant = true;
};

// Only float outputs are kept, in the order of the dict. The whole-number count of observations
// drops out, so for the Dickey-Fuller bodies positions 0, 1 and 2 are tau, gamma and se. The
// result must be a success, as it is dereferenced without a test.
std::vector<double> float_outputs(const PyResult& r) {
  std::vector<double> out;
  for (const auto& [name, value] : dict_pairs(*r))
    if (value.is(Kind::Float)) out.push_back(value.as_float());
  return out;
}

const std::vector<StatisticCall>& stationarity_statistics() {
  // The changes and the previous values both carry the unit, so it cancels in gamma and se as well
  // as in tau, and all three have the power 0.
  const std::vector<Output> dickey_fuller = {{"tau", 0}, {"gamma", 0}, {"se", 0}};
  // The long-run variance is made of products of two residuals and moves with the unit squared;
  // the statistic divides by it, which removes the unit.
  const std::vector<Output> kpss = {{"kpss", 0}, {"long_run_variance", 2}};
  static const std::vector<StatisticCall> calls = {
      {"dickey_fuller_test", {make_str("c")}, dickey_fuller},
      {"dickey_fuller_test", {make_str("ct")}, dickey_fuller},
      {"dickey_fuller_test", {make_str("n")}, dickey_fuller, false},
      {"augmented_dickey_fuller_test", {make_int(2), make_str("c")}, dickey_fuller},
      {"augmented_dickey_fuller_test", {make_int(2), make_str("ct")}, dickey_fuller},
      {"augmented_dickey_fuller_test", {make_int(2), make_str("n")}, dickey_fuller, false},
      {"kpss_test", {make_int(3), make_str("c")}, kpss},
      {"kpss_test", {make_int(3), make_str("ct")}, kpss},
  };
  return calls;
}

// Every output in units 1e-6 .. 1e12 and 1e+-300 equals the one in the
// series' own unit times the unit's power, to 1e-9; where that power leaves
// the float range the statistic is refused with the side it left.
TEST(StationarityStatisticsInAnyFrame, TheUnitChangesNoStatistic) {
  // Every call takes part here, those without a constant included, because multiplying the series
  // scales both sides of the regression alike whatever terms it has.
  for (const StatisticCall& call : stationarity_statistics())
    expect_moves_with_series(call.key, body_on(call.key, kRealGdp60, call.rest), call.outputs,
                             units({1e-6, 1e9, 1e12, 1e-300, 1e300}), {.of_underflow = true});
}

// With a constant in the regression the level of the series changes
// nothing: a small integer series on 1e6, 1e12 and 2^52 gives its statistics
// on 0, to 1e-9.
TEST(StationarityStatisticsInAnyFrame, TheLevelChangesNoStatisticWithAConstant) {
  // Adding a level L leaves the changes as they are and adds gamma * L to the fitted side, which
  // the constant takes up. The KPSS residuals lose the level with the mean or the trend.
  for (const StatisticCall& call : stationarity_statistics())
    if (call.with_constant)  // without a constant the level is a regressor of its own
      expect_moves_with_series(call.key, body_on(call.key, kSmallRising, call.rest), call.outputs,
                               levels({1e6, 1e12, 0x1p52}));
}

TEST(StationarityStatisticsInAnyFrame, ExactValuesAndCollinearityWhateverTheFrame) {
  // 2^52 + 0, 1, ..., 9: in exact arithmetic kpss = 101/100 and the long-run
  // variance 33/4; a mean rounded at the level's last place gave 1.5788.
  std::vector<double> x;
  // These ten values are exact doubles, but their mean, 2^52 + 4.5, lies halfway between two
  // doubles, so deviations from a mean formed on the raw values could not be exact.
  for (int t = 0; t < 10; ++t) x.push_back(0x1p52 + t);
  // The deviations run from -4.5 to 4.5 and their squares add to 82.5, so the variance without
  // lags is 8.25. The squared partial sums add to 833.25, and 833.25 / 100 / 8.25 = 1.01.
  EXPECT_EQ(shown(call_body("kpss_test", {floats(x), make_int(0), make_str("c")})),
            "{'kpss': 1.01, 'long_run_variance': 8.25}");
  // Squares past the float range once: exactly tau = -2.44948974278317809...,
  // gamma = -1 + 5e-160 and se = 0.40824829046386301...
  const PyResult spike = call_body("dickey_fuller_test", {floats({1, 2, 1e160, 3, 1, 2, 5, 4}), make_str("n")});
  // The spike's square, 1e320, is beyond the largest double. It dominates both the regressor and
  // the residual: the jump up to it is left almost wholly unexplained, so the residual variance is
  // about 1e320 / 6. Divided by the regressor's 1e320 this gives se = sqrt(1/6) and tau =
  // -sqrt(6).
  ASSERT_TRUE(spike) << shown(spike);
  const std::vector<double> spike_outputs = float_outputs(spike);
  EXPECT_TRUE(close(spike_outputs[0], -2.4494897427831781, 0.0, 1e-15)) << shown(spike);
  // The exact gamma differs from -1 by only 5e-160, far below the spacing of doubles there, so
  // -1.0 is its nearest double and equality can be asked for.
  EXPECT_EQ(spike_outputs[1], -1.0);
  EXPECT_TRUE(close(spike_outputs[2], 0.40824829046386301, 0.0, 1e-15)) << shown(spike);
  // Truly collinear regressors stay refused in every unit and on every level:
  // the lagged differences sum to the constant, and a straight line's
  // level is its trend.
  const std::vector<double> zigzag = {1, 3, 2, 4, 3, 5, 4, 6};
  // On a straight line the previous value is itself a constant plus the trend, so regression ct
  // has three columns that span only two dimensions.
  const std::vector<double> line = {1, 2, 3, 4, 5, 6, 7, 8};
  // In a unit such as 1e-6 the scaled values may be rounded, so the columns can depend on each
  // other only up to their last places. The rank test has to see through that, and must not
  // mistake tiny or huge columns for dependent or independent ones because of their size. The last
  // pair tests the level 2^52, where the integers remain exact.
  for (const auto& [unit, level] : std::vector<std::pair<double, double>>{
           {1e-300, 0.0}, {1e-6, 0.0}, {1.0, 0.0}, {1e9, 0.0}, {1e12, 0.0}, {1e300, 0.0}, {1.0, 0x1p52}}) {
    const std::string what = std::to_string(unit) + " + " + std::to_string(level);
    // For the zigzag the changes alternate between 2 and -1, so any two neighbouring lagged
    // changes add to 1, the constant column. With 8 values and a constant p = 2 is exactly the
    // largest lag allowed, so the call gets past the limit and reaches the rank test.
    EXPECT_EQ(shown(call_body("augmented_dickey_fuller_test",
                              {floats(Rewriting{unit, level}.of(zigzag)), make_int(2), make_str("c")})),
              refused("the regressors are collinear"))
        << what;
    // The same line under regression c is refused for fitting exactly; with ct the rank test must
    // come first, or the message here would be a different one.
    EXPECT_EQ(shown(call_body("dickey_fuller_test", {floats(Rewriting{unit, level}.of(line)), make_str("ct")})),
              refused("the regressors are collinear"))
        << what;
  }
}

}  // namespace
}  // namespace time_series
