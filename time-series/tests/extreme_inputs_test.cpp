// Every procedure's first solved documented form, with one input at a time
// replaced by a degenerate or extreme value: a constant series, an exact
// straight line, the series scaled by 1e200 or 1e-200, alternating +-1e308,
// or a number of 1e200, -1e200, 1e308 or 1e-300. Whatever such finite input
// does to the arithmetic, the answer is a solution with finite values or a
// refusal in a sentence, never an internal error.
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "procedure_test_support.h"

namespace time_series {
namespace {

using namespace testing;

std::string number_text(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string list_text(const std::vector<double>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : ", ") + number_text(values[i]);
  return text + "]";
}

// The numbers of a documented list input ("[4, 6, 5]").
std::vector<double> list_values(const std::string& text) {
  const auto parsed = parse_json(text);
  std::vector<double> values;
  for (const Json& item : parsed->items()) values.push_back(*item.number_as_double());
  return values;
}

using Perturbation = std::pair<std::string, std::function<std::vector<double>(const std::vector<double>&)>>;

const std::vector<Perturbation>& list_perturbations() {
  static const std::vector<Perturbation> perturbations = {
      {"constant", [](const std::vector<double>& x) { return std::vector<double>(x.size(), 5.0); }},
      {"straight line",
       [](const std::vector<double>& x) {
         std::vector<double> line;
         for (std::size_t i = 0; i < x.size(); ++i) line.push_back(3.0 + 2.0 * static_cast<double>(i));
         return line;
       }},
      {"times 1e200",
       [](std::vector<double> x) {
         for (double& v : x) v *= 1e200;
         return x;
       }},
      {"times 1e-200",
       [](std::vector<double> x) {
         for (double& v : x) v *= 1e-200;
         return x;
       }},
      {"alternating 1e308",
       [](std::vector<double> x) {
         for (std::size_t i = 0; i < x.size(); ++i) x[i] = i % 2 == 0 ? 1e308 : -1e308;
         return x;
       }},
  };
  return perturbations;
}

const std::vector<std::string> kNumbers = {"1e200", "-1e200", "1e308", "1e-300"};

// The first solved documented form of each procedure.
std::map<std::string, const Json*> first_solved_forms() {
  std::map<std::string, const Json*> forms;
  for (const Json& form : model().forms) {
    const Json* key = form.find("key");
    const Json* outcome = form.find("outcome");
    if (key == nullptr || outcome == nullptr || outcome->as_string() != kSolved) continue;
    forms.emplace(key->as_string(), &form);
  }
  return forms;
}

// The inputs of a form as request texts, `symbol` replaced by `text`.
Json replaced(const Json& inputs, const std::string& symbol, const std::string& text) {
  Json request = Json::object();
  for (const auto& [name, value] : inputs.members())
    request.add(name, Json::string(name == symbol ? text : value.is_string() ? value.as_string() : json_text(value)));
  return request;
}

bool all_finite(const Json& value) {
  if (value.is_number()) return std::isfinite(*value.number_as_double());
  if (value.is_array()) {
    for (const Json& item : value.items())
      if (!all_finite(item)) return false;
  }
  return true;
}

// A finite solution, or a refusal that reads as a sentence: "<what>: <rule>."
void expect_sound(const SolveResult& answer, const std::string& where) {
  EXPECT_NE(answer.outcome, kInternalError) << where << ": " << answer.message;
  if (answer.outcome == kSolved) {
    for (const ValueRow& row : answer.values) EXPECT_TRUE(all_finite(row.value)) << where << ": " << row.name;
    return;
  }
  const std::size_t colon = answer.message.find(": ");
  ASSERT_NE(colon, std::string::npos) << where << ": " << answer.message;
  EXPECT_GT(answer.message.size(), colon + 3) << where << ": " << answer.message;
  EXPECT_EQ(answer.message.back(), '.') << where << ": " << answer.message;
}

TEST(ExtremeInputs, EveryProcedureSolvesOrRefusesInASentence) {
  const std::map<std::string, const Json*> forms = first_solved_forms();
  std::set<std::string> keys;
  for (const NativeProcedure* procedure : native_table().procedures()) keys.insert(std::string(procedure->row.key));
  for (const std::string& key : keys) EXPECT_TRUE(forms.contains(key)) << "no solved documented form: " << key;

  for (const auto& [key, form] : forms) {
    const Json& inputs = *form->find("inputs");
    for (const auto& [symbol, value] : inputs.members()) {
      if (value.is_number()) {
        for (const std::string& number : kNumbers)
          expect_sound(answer_of(key, replaced(inputs, symbol, number)), key + " " + symbol + "=" + number);
      } else if (value.as_string().starts_with("[")) {
        const std::vector<double> original = list_values(value.as_string());
        for (const auto& [name, perturb] : list_perturbations())
          expect_sound(answer_of(key, replaced(inputs, symbol, list_text(perturb(original)))),
                       key + " " + symbol + " " + name);
      }
    }
  }
}

// The two answers that were wrong rather than refused.
TEST(ExtremeInputs, NonFiniteIntermediatesGiveNoWrongAnswer) {
  expect_answers({
      // inf - inf made the discriminant NaN, and NaN read as complex roots;
      // the roots come from the coefficients scaled by a power of two.
      {"ma2_invertibility", R"({"theta1": "1e200", "theta2": "1e308"})",
       R"(SOLVED [["invertible","no",""],["max_modulus",1e+200,""],["roots","real",""]])"},
      // An exact line leaves a long-run variance of rounding noise only.
      {"kpss_test", R"({"x": "0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8", "nlags": 2, "regression": "ct"})",
       "INVALID_INPUT KPSS stationarity statistic: the series is an exact straight line, so the regression leaves no "
       "residual variance to test."},
  });
}

// Intermediates that pass the float range on the way to an answer that
// does not: the answer is given as the same operations give it with room
// for the intermediate; an answer (or a reported output) that itself passes
// the range is refused in a sentence.
TEST(ExtremeInputs, IntermediatesPastTheFloatRangeKeepRepresentableAnswers) {
  expect_answers(
      {
      {"cusum_change_point", R"({"x": "1e308, 1e308, -1e308, 1.0"})",
       R"(change_index=2 max_cusum=1.5e+308 mean_before=1e+308 mean_after=-5e+307)"},
      {"cusum_change_point", R"({"x": "1.7e308, 1.7e308, -1.7e308, 1.0"})",
       R"(INVALID_INPUT: CUSUM estimate of a change point: the values are too large for this computation in double precision: rescale the series.)"},
      {"simple_moving_average", R"({"x": "1.7e308, 1.7e308, 1.7e308", "k": 2})",
       R"(sma=[1.7e+308,1.7e+308] last=1.7e+308 count=2)"},
      {"centred_moving_average", R"({"x": "1.7e308, 1.7e308, 1.7e308, 1e308, 1", "k": 4})",
       R"(cma=[1.3125e+308] first_index=3 first=1.3125e+308)"},
      {"linearly_weighted_moving_average", R"({"x": "1.7e308, 1.7e308, 1.7e308, 1e308, 1", "k": 4})",
       R"(lwma=[1.42e+308,8.099999999999999e+307] last=8.099999999999999e+307)"},
      {"cross_correlation_at_lag", R"({"x": "1.7e308, -1.7e308, 1.7e308, 1", "y": "1, 2, 3, 5", "k": 1})",
       R"(ccf=0.318529494648516)"},
      {"cross_correlation_best_lag", R"({"x": "1e308, 1e308, -1e308", "y": "1e-308, 1e-308, -1e-308", "K": 1})",
       R"(lag=0 ccf=0.9999999999999999)"},
      {"rts_smoother_local_level", R"({"x": "1.7e308, -1.7e308, 1.7e308, -1.7e308", "q": 1, "r": 2, "m0": 10, "p0": 1})",
       R"(smoothed=[3.3203125e+307,-1.8593749999999999e+307,5.3125e+306,-5.3125e+307] first=3.3203125e+307 first_variance=0.671875)"},
      {"kalman_step", R"({"m": "1e308", "p": "1e308", "z": "-1e308", "q": "1", "r": "1"})",
       R"(mean=-1e+308 variance=1.0 gain=1.0 prior_variance=1e+308)"},
      // A series at the top of the range with a start on it: the
      // multiprecision run takes its positions from the series' level, where
      // the start's moves (dt v0 of 4e-27) do not round away beside 1.7e308;
      // taken from 0 they did, and the velocity was answered as v0, -1.37e10,
      // for the exact 3.291425000000001e-90.
      {"kalman_filter_constant_velocity",
       R"({"x": "1.7e+308, 1.7e+308", "dt": "3.1000000000000004e-37", "q": "1.37e-06", "r": "1e-310", "p0": "1.7e+308", "v0": "-13700000000.000002", "var0": "1.3700000000000002e+20"})",
       R"(position=1.7e+308 velocity=3.291425000000001e-90 p11=1e-310 p12=3.225806451612893e-274 p22=3.2914250000000008e-80)"},
      // A covariance that sinks below the normal range (var0 1e300 beside
      // r 5e-324): its rounded entries went negative in the doubles until
      // p11 + r came out 0, and the division by it was an internal error.
      // The exact recursion's nearest doubles.
      {"kalman_filter_constant_velocity",
       R"({"x": "1.0, 1.003, 1.006, 1.009, 1.012, 1.015, 1.018, 1.021, 1.024, 1.027, 1.03, 1.033, 1.036, 1.039, 1.042", "dt": "3.1e-17", "q": "1.5e-323", "r": "5e-324", "p0": "1", "v0": "0", "var0": "1.37e300"})",
       R"(position=1.042 velocity=96774193548387.19 p11=0.0 p12=3.984400369687473e-309 p22=1.836129202620955e-293)"},
      // A start predicted 2.9e616 away (v0 dt) that the update takes back
      // to within 1.2e299 of the measurements: the gain's complement, 5e-317,
      // lies below the 128 and 256 bits of the first multiprecision runs, both
      // cancelled the prediction to 0 and agreed on the measurement
      // (-3.0999922325367e-310). The bits a step loses now widen the run.
      {"kalman_filter_constant_velocity",
       R"({"x": "-3.1000042549246e-310, -3.10000342032574e-310, -3.09999818809926e-310, -3.0999943971561e-310, -3.09998966582077e-310", "dt": "1.7e+308", "q": "0", "r": "1.37e+300", "p0": "-3.1000042549246e-310", "v0": "1.7e+308", "var0": "1"})",
       R"(position=1.2454545454545456e+299 velocity=1.46524064171123e-10 p11=6.227272727272727e+299 p12=7.32620320855615e-10 p22=8.61907e-319)"},
      // A velocity whose own scale (the last measurement over dt, 6e-391)
      // lies below the range: its increments underflowed to 0 in the doubles,
      // and the check of the floor took the far start's scale, not its own
      // (0.0 was answered for the exact recursion's 5e-324).
      {"kalman_filter_constant_velocity",
       R"({"x": "1.00425e-300, 1.00459e-300, 9.9779e-301, 9.9727e-301, 9.9638e-301", "dt": "1.5629206666470073e+90", "q": "5e-324", "r": "7.024608623851457e+76", "p0": "-4.978825677681334e-196", "v0": "0", "var0": "4.442741e-317"})",
       R"(position=-4.978825677681334e-196 velocity=5e-324 p11=1.2160637579305802e+39 p12=2.3577919016224845e-52 p22=6.03432266765208e-143)"},
      // A prior past the split limit whose gain rounds to 1: the correction
      // is the complement r / S (2.3e-310) of an innovation of 1e300, not 0
      // (the measurement, -3.1e-200, was answered); the subnormal complement
      // keeps 45 bits; the plain complement form lies 9.9e-15 of the exact
      // value -2.2627737226277375e-10 off, within 1e-12, and stands.
      {"kalman_update", R"({"m": "-1e+300", "p": "1.37e+300", "z": "-3.09999999999791e-200", "r": "3.1e-10"})",
       R"(mean=-2.2627737226277597e-10 variance=3.1e-10 gain=1.0)"},
      // A mean corrected to within rounding of the top of the range: mean +
      // K v rounded past it, in the plain and the carried form alike, and
      // the infinite plain mean was taken as within its own tolerance (the
      // self-check then failed on it).
      {"kalman_update", R"({"m": "-8e+307", "p": "1e-17", "z": "-1.7976931348623157e+308", "r": "1e-310"})",
       R"(mean=-1.7976931348623157e+308 variance=1e-310 gain=1.0)"},
      // Variances whose sums pass the range beside one that no common power
      // of two keeps (a subnormal q or r): the exact recursion's nearest
      // doubles, a start 1e300 off the series included.
      {"kalman_filter_local_level",
       R"({"x": "0.4995, 0.499500000000002", "q": "3.1e-310", "r": "1.6e308", "m0": "0.4995", "p0": "1.7e308"})",
       R"(estimate=0.49950000000000067 variance=5.44e+307 gain=0.34 estimates=[0.4995,0.49950000000000067] log_likelihood=-712.073806479)"},
      {"kalman_filter_local_level",
       R"({"x": "3.1e-300", "q": "1.6e308", "r": "3.1e-310", "m0": "1e300", "p0": "9e307"})",
       R"(estimate=3.1e-300 variance=3.1e-310 gain=1.0 estimates=[3.1e-300] log_likelihood=-2e+291)"},
      {"rts_smoother_local_level",
       R"({"x": "14.7522544185643, -0.422057561427359", "q": "1.7e308", "r": "1.5e-323", "m0": "0.422057561427359", "p0": "9e307"})",
       R"(smoothed=[14.7522544185643,-0.422057561427359] first=14.7522544185643 first_variance=1.5e-323)"},
      {"rts_smoother_local_level",
       R"({"x": "9.98999999998419e-38", "q": "1.6e308", "r": "5e-324", "m0": "1e300", "p0": "9e307"})",
       R"(smoothed=[9.98999999998419e-38] first=9.98999999998419e-38 first_variance=5e-324)"},
      // Innovations of 8e297 beside their variance of 1e300: v^2 passed the
      // range where v^2 / S (6e295) does not, and the log-likelihood was
      // refused as too large.
      {"kalman_filter_local_level",
       R"({"x": "-1.36110720897376e+300, -1.3531001146381e+300, -1.34899832710351e+300, -1.33427369556825e+300, -1.32031760898261e+300", "q": "1e+300", "r": "0.5", "m0": "-1.36110720897376e+300", "p0": "3.1e-300"})",
       R"(estimate=-1.32031760898261e+300 variance=0.5 gain=1.0 estimates=[-1.36110720897376e+300,-1.3531001146381e+300,-1.34899832710351e+300,-1.33427369556825e+300,-1.32031760898261e+300] log_likelihood=-2.46262673657e+296)"},
      // A subnormal q that no unit brings up beside a prior near the top of
      // the range keeps only some of its digits in the doubles: the filter
      // was refused as too large though every output is a double, the
      // smoother 1e-11 off; both are now within 1e-12 of the exact recursion
      // (the last estimate's exact value lies on a midpoint to 17 digits:
      // either double is 5.8e-17 off).
      {"kalman_filter_local_level",
       R"({"x": "0.544968015839839, 0.417989725190877", "q": "3.1e-310", "r": "1e10", "m0": "10000.54496801584", "p0": "1e308"})",
       R"(estimate=0.481478870515358 variance=5000000000.0 gain=0.5 estimates=[0.544968015839839,0.481478870515358] log_likelihood=-368.295480443)"},
      {"rts_smoother_local_level",
       R"({"x": "679780.906243348, -164204.029818443, -517666.97000657", "q": "1.5e-323", "r": "3.1e-06", "m0": "10000679780.906244", "p0": "1e308"})",
       R"(smoothed=[-696.697860554986,-696.697860554986,-696.697860554986] first=-696.697860554986 first_variance=1.0333333333333333e-06)"},
      // A start 1e15 off a series at 1e-299 with a gain 2e-100 short of 1:
      // the carried gain's complement keeps only its error's digits, and the
      // carried run's bound does not hold the estimates (3e-11 off before):
      // the exact recursion's nearest doubles.
      {"kalman_filter_local_level", R"({"x": "1e-299, 1e-299", "q": "1.37e100", "r": "3.1", "m0": "1e15", "p0": "1370000"})",
       R"(estimate=5.1201449198145874e-185 variance=3.1 gain=1.0 estimates=[2.262773722627737e-85,5.1201449198145874e-185] log_likelihood=-232.411197106)"},
      // A gain 1e-509 past one half from variances whose sum passes the
      // range: the estimate is that much of a gap of 2.7e308, which runs of
      // 128 and 256 bits both put at 0 (refused as too large before); the
      // bound on the multiprecision run's error widens it until it decides.
      {"kalman_filter_local_level",
       R"({"x": "1.3700000000000004e+308", "q": "1e-200", "r": "1.6e+308", "m0": "-1.3700000000000004e+308", "p0": "1.6e+308"})",
       R"(estimate=4.2812500000000016e-201 variance=8e+307 gain=0.5 estimates=[4.2812500000000016e-201] log_likelihood=-1.1730625e+308)"},
      // y - (l + b) past the range; the bounds' sums of magnitudes past it;
      // a product past the split limit, which the compensated step cannot
      // carry: each the exact step's nearest doubles.
      {"holt_update", R"({"l": "-1.7e308", "b": "-0.001", "y": "1.7e308", "alpha": "0.1", "beta": "1e-300", "h": "15"})",
       R"(level=-1.36e+308 trend=33999999.999 forecast=-1.36e+308)"},
      {"holt_update", R"({"l": "1.7e308", "b": "0.0031", "y": "1e-6", "alpha": "1e-6", "beta": "1e-17", "h": "2"})",
       R"(level=1.6999983e+308 trend=-1.7e+285 forecast=1.6999983e+308)"},
      {"holt_update",
       R"({"l": "-1.9376871961095e-310", "b": "1.6983e308", "y": "1.37098886925557e-310", "alpha": "0.999999999999", "beta": "1e-6"})",
       R"(level=1.6982624306827176e+296 trend=1.6982983017e+308 forecast=1.6982983017016983e+308)"},
      // y - l past the range, where the plain step's infinite trend was
      // taken as its own bound and refused as too large; and a bound near
      // the top of the range whose room for its sum's rounding did not
      // shrink with the precision, which widened the multiprecision run
      // without end (the request never came back).
      {"holt_update", R"({"l": "1.7e+308", "b": "-1e-310", "y": "-1e+307", "alpha": "0.999999999999", "beta": "1e-12", "h": "2"})",
       R"(level=-9.999999999820004e+306 trend=-1.7999999999982e+296 forecast=-1.0000000000180003e+307)"},
      {"holt_update", R"({"l": "0", "b": "1.7e+308", "y": "1.00000051866867e-300", "alpha": "1", "beta": "1e-17", "h": "1"})",
       R"(level=1.00000051866867e-300 trend=1.7e+308 forecast=1.7e+308)"},
      // Squares of residuals below the double range (a start trend too large
      // for the series' frame): the sum of squares is the exact one's
      // nearest double, 0.
      {"holt_damped_trend",
       R"({"x": "2.55868632954478e-300, 3.38184346193489e-300", "alpha": "0.9999999999999999", "beta": "0.9999999999999999", "phi": "5e-324", "l0": "2.55868632954478e-300", "b0": "1.37"})",
       R"(forecast=3.38184346193489e-300 level=3.38184346193489e-300 trend=8.231571323901095e-301 sse=0.0)"},
      {"exponential_smoothing_update", R"({"F": "1e308", "A": "-1e308", "alpha": "0.5"})",
       R"(INVALID_INPUT: Exponential smoothing update: the values are too large for this computation in double precision: rescale the previous forecast and the actual value.)"},
      {"ma2_invertibility", R"({"theta1": "0.5", "theta2": "1e308"})",
       R"(invertible="no" max_modulus=1e+154 roots="complex")"},
      {"ar2_stationarity", R"({"phi1": "0.5", "phi2": "-1.7e308"})",
       R"(stationary="no" max_modulus=1.3038404810405297e+154 roots="complex")"},
      {"ma2_invertibility", R"({"theta1": "1e200", "theta2": "1e308"})",
       R"(invertible="no" max_modulus=1e+200 roots="real")"},
      {"exponential_trend_forecast", R"({"x": "113, 85, 124.00000045, 73, 1e300"})",
       R"(a=6.91073546477e-118 b=137.194408834 growth_rate=3.82626200082e+59 forecast=2.16856526631e+240)"},
      {"ar1_forecast", R"({"x": "-4.5e307", "phi": "0.7", "mu": "1.7e308", "h": "3"})",
       R"(forecast=9.6255e+307)"},
      {"drift_forecast", R"({"x": "1e308, -1e308, 1e308, -1e308, 1e308, -1e308, 1e308, -1e308", "h": "2"})",
       R"(drift=-2.857142857142857e+307 forecast=-1.5714285714285716e+308)"},
      {"drift_forecast", R"({"x": "1.7e308, -1e300", "h": "3"})",
       R"(INVALID_INPUT: Random walk with drift forecast: the forecast is too large for double precision at this horizon h.)"},
      {"sens_slope", R"({"x": "1e308, -1e308, 1e308, -1e308"})",
       R"(slope=-3.333333333333333e+307 intercept=8.333333333333333e+307)"},
      {"sens_slope", R"({"x": "1e308, 1e308, -1e308"})",
       R"(INVALID_INPUT: Sen's slope (Theil-Sen trend): the values are too large for this computation in double precision: rescale the series.)"},
      // Ratios of the smallest doubles, taken in the series' own unit.
      {"seasonally_adjusted_multiplicative", R"({"x": "5e-324, 5e-324, 5e-324, 5e-324", "m": "2"})",
       "adjusted=[5e-324,5e-324,5e-324,5e-324] last=5e-324"},
      // Ratios past the float range that no rescaling changes.
      {"mean_absolute_percentage_error", R"({"y": "1e-310, 1", "f": "1, 1"})",
       R"(INVALID_INPUT: Mean absolute percentage error: an actual value is too close to 0 beside its error for the percentage error to fit in double precision: MAPE needs actual values away from 0.)"},
      {"mean_absolute_scaled_error", R"({"y_train": "1e-310, 2e-310, 3e-310", "y": "1, 2", "f": "2, 3"})",
       R"(INVALID_INPUT: Mean absolute scaled error: the training data vary too little beside the forecast errors for MASE to fit in double precision: MASE needs training data that vary more.)"},
      },
      AnswerText::Named);
}

// A series of a few hundred units in the last place of its level around an
// AR(1) path is data, not the rounding noise of an exact fit.
TEST(ExtremeInputs, SmallVariationOnALargeLevelIsTested) {
  std::mt19937_64 bits(1011);
  const auto noise = [&bits] { return static_cast<double>(bits() >> 11) * 0x1p-53 - 0.5; };
  for (const auto& [level, size] : {std::pair{1e8, 1e-6}, {1e6, 1e-8}, {1e4, 1e-10}, {1.0, 1e-14}}) {
    std::vector<double> x;
    double path = 0.0;
    for (int t = 0; t < 500; ++t) {
      path = 0.5 * path + size * noise();
      x.push_back(level + path);
    }
    std::string text = list_text(x);
    const auto inputs = parse_json(R"({"x": ")" + text.substr(1, text.size() - 2) + R"(", "regression": "n"})");
    ASSERT_TRUE(inputs);
    EXPECT_EQ(answer_of("dickey_fuller_test", *inputs).outcome, kSolved) << "level " << level;
  }
}

// Thousands of requests of every procedure with values near both ends of
// the double range (tools/make_extreme_corpus.py): each ends in a solution
// or a sentence.
TEST(ExtremeInputs, GeneratedCorpusGetsAnAnswerOrASentence) {
  const std::vector<Json> requests = golden_rows("extreme_corpus.jsonl");
  ASSERT_FALSE(requests.empty());
  for (const Json& request : requests) {
    const SolveResult answer = solve_request(request);
    if (answer.outcome == kInternalError) ADD_FAILURE() << json_text(request) << " -> " << answer.message;
  }
}

}  // namespace
}  // namespace time_series
