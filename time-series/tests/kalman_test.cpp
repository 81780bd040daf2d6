// The Kalman-filtering procedures: worked examples to the last digit and the
// refusals in their order through the solving front, the bodies alone where
// the front refuses first, the documented questions, agreement bit for bit
// and step for step with a CPython transcription (tools/golden_kalman.py),
// and spot checks against numpy, statsmodels and scipy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <expected>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "procedure_test_support.h"
#include "procedures/body_support.h"
#include "procedures/kalman/constant_velocity.h"
#include "procedures/kalman/constant_velocity_bound.h"
#include "procedures/kalman/constant_velocity_carried.h"
#include "procedures/kalman/local_level_filter.h"
#include "procedures/kalman/local_level_wide.h"
#include "procedures/checks.h"
#include "procedures/recursion_ladder.h"

namespace time_series {
namespace {

using namespace testing;

// ---- scalar update and step ----

TEST(KalmanScalar, WorkedExamplesAndRefusalsThroughTheFront) {
  const std::string update = "Kalman measurement update (scalar)";
  const std::string step = "One Kalman filter step (random-walk model)";
  expect_answers({
      // 1 - K is formed first: two units in the last place below 0.8.
      {"kalman_update", R"({"m": "10", "p": "4", "z": "12", "r": "1"})",
       "mean=11.6 variance=0.7999999999999998 gain=0.8"},
      {"kalman_update", R"({"m": "-3.5", "p": "0.5", "z": "-2.0", "r": "2.5"})",
       "mean=-3.25 variance=0.4166666666666667 gain=0.16666666666666666"},
      {"kalman_update", R"({"m": "10", "p": "-4", "z": "12", "r": "1"})",
       invalid(update, "the prior variance must be positive")},
      {"kalman_update", R"({"m": "10", "p": "0", "z": "12", "r": "1"})",
       invalid(update, "the prior variance must be positive")},
      {"kalman_update", R"({"m": "10", "p": "4", "z": "12", "r": "0"})",
       invalid(update, "the measurement variance must be positive")},
      // A number typed past the double range is refused while the inputs are
      // read, the first in their order, before the procedure checks any.
      {"kalman_update", R"({"m": "1e400", "p": "0", "z": "12", "r": "1"})",
       invalid("m", "'1e400' is too large for double precision")},
      {"kalman_update", R"({"m": "10", "p": "0", "z": "-1e400", "r": "1"})",
       invalid("z", "'-1e400' is too large for double precision")},
      {"kalman_update", R"({"m": "10", "p": "1e400", "z": "12", "r": "1"})",
       invalid("p", "'1e400' is too large for double precision")},
      {"kalman_update", R"({"m": "10", "p": "4", "z": "12", "r": "1e400"})",
       invalid("r", "'1e400' is too large for double precision")},
      // Variances whose sum passes the float range are combined in their own
      // unit, a power of two: the gain stays what it is, not 0.
      {"kalman_update", R"({"m": "1", "p": "1e308", "z": "2", "r": "1e308"})", "mean=1.5 variance=5e+307 gain=0.5"},
      // A gain of 1 to the last bit: K r keeps the variance that 1 - K loses.
      {"kalman_update", R"({"m": "1", "p": "1e308", "z": "2", "r": "1"})", "mean=2.0 variance=1.0 gain=1.0"},
      {"kalman_step", R"({"m": "10", "p": "4", "z": "12", "q": "1", "r": "2"})",
       "mean=11.428571428571429 variance=1.4285714285714284 gain=0.7142857142857143 prior_variance=5.0"},
      {"kalman_step", R"({"m": "0.5", "p": "0.2", "z": "1.4", "q": "0.05", "r": "0.3"})",
       "mean=0.9090909090909091 variance=0.13636363636363635 gain=0.45454545454545453 prior_variance=0.25"},
      // Either variance may be 0, not both.
      {"kalman_step", R"({"m": "10", "p": "0", "z": "12", "q": "1", "r": "2"})",
       "mean=10.666666666666666 variance=0.6666666666666667 gain=0.3333333333333333 prior_variance=1.0"},
      {"kalman_step", R"({"m": "10", "p": "4", "z": "12", "q": "0", "r": "2"})",
       "mean=11.333333333333334 variance=1.3333333333333335 gain=0.6666666666666666 prior_variance=4.0"},
      {"kalman_step", R"({"m": "10", "p": "0", "z": "12", "q": "0", "r": "2"})",
       invalid(step, "the variances must be non-negative and p + q > 0")},
      {"kalman_step", R"({"m": "10", "p": "-1", "z": "12", "q": "5", "r": "2"})",
       invalid(step, "the variances must be non-negative and p + q > 0")},
      {"kalman_step", R"({"m": "10", "p": "5", "z": "12", "q": "-1", "r": "2"})",
       invalid(step, "the variances must be non-negative and p + q > 0")},
      // r is checked before the variance test.
      {"kalman_step", R"({"m": "10", "p": "0", "z": "12", "q": "0", "r": "0"})",
       invalid(step, "the measurement variance must be positive")},
      {"kalman_step", R"({"m": "10", "p": "-1e400", "z": "12", "q": "1e400", "r": "2"})",
       invalid("p", "'-1e400' is too large for double precision")},
      {"kalman_step", R"({"m": "10", "p": "4", "z": "12", "q": "1e400", "r": "0"})",
       invalid("q", "'1e400' is too large for double precision")},
      {"kalman_step", R"({"m": "1e400", "p": "4", "z": "1e400", "q": "1", "r": "2"})",
       invalid("m", "'1e400' is too large for double precision")},
  }, AnswerText::Named);
}

TEST(KalmanScalar, BodiesRefuseWhatTheFrontCannotSend) {
  expect_bodies({
      {"kalman_update",
       {make_bool(true), f(4), f(12), f(1)},
       refused("the prior mean must be a finite number")},
      {"kalman_update", {f(10), f(kNaN), f(12), f(1)}, refused("the prior variance must be a finite number")},
      // Ints are taken as floats.
      {"kalman_update",
       {make_int(10), make_int(4), make_int(12), make_int(1)},
       "{'mean': 11.6, 'variance': 0.7999999999999998, 'gain': 0.8}"},
      {"kalman_step",
       {f(10), f(4), make_str("12"), f(1), f(2)},
       refused("the measurement must be a finite number")},
      {"kalman_step",
       {f(1), f(1e308), f(2), f(1e308), f(1)},
       refused("the variances are too large to combine")},
  });
}

// A gain or its complement below the normal range keeps only some of its
// digits, or none where it underflows to 0: the update is taken whole and
// its mean is the exact value's nearest double (by fractions on the given
// doubles), not 3e-5 or 4e-11 off, nor the measurement or the prior mean.
TEST(KalmanScalar, AWeightBelowTheNormalRangeTakesTheUpdateWhole) {
  struct Case {
    const char* what;
    std::vector<PyValue> args;
    double mean;
  };
  const std::vector<Case> cases{
      {"a complement r / S of 1.4e-320", {f(1e10), f(1e10), f(0.0), f(1.36999999999997e-310)}, 1.36999999999997e-310},
      {"a gain of 1.4e-320", {f(0.0), f(1.37e-310), f(1e10), f(1e10)}, 1.37e-310},
      {"a complement r / S that underflows to 0", {f(3.09999759800136e+200), f(1.3700000000000002e+20),
                                                   f(1.3700000000000002e-300), f(5e-324)}, 1.1179578944254413e-143},
      {"a gain that underflows to 0", {f(5e-324), f(1e-200), f(-1.6983e+308), f(1e+300)}, -1.6982999999999998e-192},
  };
  for (const Case& c : cases) {
    const PyResult got = call_body("kalman_update", c.args);
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(py_getitem(*got, make_str("mean"))->as_float(), c.mean) << c.what;
  }
  const PyResult step = call_body("kalman_step", {f(2.95147974066919e+20), f(6.2), f(-1.3700000000000002e-300),
                                                  f(1.7e+308), f(3.1e-06)});
  ASSERT_TRUE(step);
  EXPECT_EQ(py_getitem(*step, make_str("mean"))->as_float(), 5.3821087453379346e-294);
}

// A step whose mean cancels, z near -m and r near p + q: the mean, m (r - (p
// + q)) / (p + q + r) for z = -m, turns on the part of p + q that its double
// rounds away. Every output within 1e-12 of its exact value (fractions on
// the given doubles, p + q not rounded; the nearest double of each here),
// that double itself below the normal range. Taken with p + q rounded, the
// means came out 0.0, of the wrong sign, or 2.2 times off.
TEST(KalmanScalar, AStepWhoseMeanCancelsTakesPPlusQUnrounded) {
  struct Case {
    const char* what;
    std::array<double, 5> m_p_z_q_r;
    std::array<double, 4> exact;  // mean, variance, gain, prior_variance
  };
  const std::vector<Case> cases{
      {"1e-17 beside 1", {100.0, 1.0, -100.0, 1e-17, 1.0}, {-5e-16, 0.5, 0.5, 1.0}},
      {"a mean of 1e300", {1e+300, 1e10, -1e+300, 1e-07, 1e10}, {-5e+282, 5e9, 0.5, 1e10}},
      {"z a little short of -m",
       {-100.0, 6.699730521976014e+160, 99.99999999999996, 2.9684313693769714e+145, 6.699730521976014e+160},
       {8.370818545976376e-16, 3.3498652609880075e+160, 0.5000000000000001, 6.699730521976016e+160}},
      {"r a little past p",
       {-3.229030835916783e+108, 1.0, 3.2290308359167835e+108, 4.069783288464511e-09, 1.0000000040697834},
       {8.19979476522914e+91, 0.5000000020348917, 0.5, 1.0000000040697834}},
      {"q below the normal range",
       {3.891021300151187e+296, 1.32826729421591e-302, -3.891021300151187e+296, 5.27e-321, 1.32826729421591e-302},
       {-7.721420595589023e+277, 6.64133647107955e-303, 0.5, 1.32826729421591e-302}},
      {"a mean below the normal range",
       {3.323348333809774e-300, 1.0, -3.323348333809774e-300, 1.3570738634999058e-21, 1.0},
       {-2.253e-321, 0.5, 0.5, 1.0}},
      {"a mean just past half the smallest double",
       {-0.0, 1.3700000000000003e-37, 5e-324, 1e-310, 1.3700000000000003e-37},
       {5e-324, 6.850000000000001e-38, 0.5, 1.3700000000000003e-37}},
  };
  for (const Case& c : cases) {
    const auto [m, p, z, q, r] = c.m_p_z_q_r;
    const PyResult got = call_body("kalman_step", {f(m), f(p), f(z), f(q), f(r)});
    ASSERT_TRUE(got) << c.what << ": " << shown(got);
    const std::array<const char*, 4> names{"mean", "variance", "gain", "prior_variance"};
    for (std::size_t k = 0; k < names.size(); ++k) {
      const double mine = py_getitem(*got, make_str(names[k]))->as_float();
      const double exact = c.exact[k];
      if (std::fabs(exact) < std::numeric_limits<double>::min()) {
        EXPECT_EQ(mine, exact) << c.what << " " << names[k];
      } else {
        EXPECT_LE(std::fabs(mine - exact), 1e-12 * std::fabs(exact)) << c.what << " " << names[k] << ": " << mine;
      }
    }
  }
}

// ---- local-level filter, smoother and steady state ----

constexpr char kLevelA[] = R"("x": "10.4, 11.1, 10.7, 11.9, 12.3", "q": "0.5", "r": "2", "m0": "10", "p0": "5")";
constexpr char kLevelB[] = R"("x": "0.2, -0.1, 0.4, 0.3", "q": "0.01", "r": "0.25", "m0": "0", "p0": "1")";

std::string object(std::string_view members) { return "{" + std::string(members) + "}"; }

TEST(LocalLevel, FilterThroughTheFront) {
  const std::string filter = "Kalman filter for a random-walk (local level) model";
  expect_answers({
      {"kalman_filter_local_level", object(kLevelA),
       "estimate=11.624103148133084 variance=0.7906396594267739 gain=0.395319829713387 "
       "estimates=[10.293333333333333,10.693277310924369,10.696149217809866,11.182224215246636,11.624103148133084] "
       "log_likelihood=-8.6171180618"},
      {"kalman_filter_local_level", object(kLevelB),
       "estimate=0.1982666548132646 variance=0.06778331936261285 gain=0.2711332774504514 "
       "estimates=[0.16031746031746033,0.04135493880365457,0.16042256829770477,0.1982666548132646] "
       "log_likelihood=-2.66675606389"},
      // Nothing uncertain: the estimate stays m0, each term is -0.5 (log(2 pi r) + z^2 / r).
      {"kalman_filter_local_level", R"({"x": "5", "q": "0", "r": "1", "m0": "0", "p0": "0"})",
       "estimate=0.0 variance=0.0 gain=0.0 estimates=[0.0] log_likelihood=-13.4189385332"},
      // One value is its own level: the start off it carries its rounding
      // error, and the estimate is the exact 7.8.
      {"kalman_filter_local_level", R"({"x": "7", "q": "0.5", "r": "2", "m0": "10", "p0": "5"})",
       "estimate=7.8 variance=1.466666666666667 gain=0.7333333333333333 estimates=[7.8] "
       "log_likelihood=-2.52639004348"},
      // Variances near 1e-300 beside innovations of 1e4: each v^2 / S is
      // near the top of the double range, and so is the log-likelihood.
      {"kalman_filter_local_level",
       R"({"x": "1009996.41, 999998.56, 999998.33", "q": "1e-300", "r": "1e-300", "m0": "1024993.53", "p0": "0"})",
       "estimate=1002690.1738461539 variance=6.153846153846156e-301 gain=0.6153846153846153 "
       "estimates=[1017494.97,1006997.1240000001,1002690.1738461539] log_likelihood=-1.26873104931e+308"},
      // An innovation whose v^2 / S passes the double range where half of it,
      // the log-density's term, does not (refused before).
      {"kalman_filter_local_level",
       R"({"x": "-2.25, 0.69, -0.49, 2.44, 4.23, -1.34, 2.47, -1e153", "q": "0.004313037552556386", "r": "5e-324", "m0": "-2.25", "p0": "9.628578808386724e111"})",
       "estimate=-1e+153 variance=5e-324 gain=1.0 estimates=[-2.25,0.69,-0.49,2.44,4.23,-1.34,2.47,-1e+153] "
       "log_likelihood=-1.15927578628e+308"},
      // Two outliers at the end, across which the mean cancels to the series'
      // own: the last mean is held on its own value (-1.6069380442589903e+60
      // passed on the last measurement's scale once). Its exact value lies
      // 1e-24 of itself above the midpoint 0.75 + 2^-54: the run at the
      // measurements' span, 319 bits, holds it within 1e-12 of itself, not
      // on which side, and the plain double below stands as near.
      {"kalman_filter_local_level",
       R"({"x": "2.91, -4.39, 4.47, 2.22, -1.63, 2.42, -1e77, 1e77", "q": "0", "r": "1.9128535394001527e-20", "m0": "2.91", "p0": "1474.052014458339"})",
       "estimate=0.75 variance=2.391066924250191e-21 gain=0.125 "
       "estimates=[2.91,-0.7399999999999998,0.9966666666666667,1.3025000000000002,0.7160000000000001,1.0,"
       "-1.4285714285714286e+76,0.75] log_likelihood=-5.22779177497e+173"},
      {"kalman_filter_local_level", R"({"x": "1, 2", "q": "-0.1", "r": "1", "m0": "0", "p0": "1"})",
       invalid(filter, "the variances must be non-negative")},
      {"kalman_filter_local_level", R"({"x": "1, 2", "q": "0.1", "r": "1", "m0": "0", "p0": "-1"})",
       invalid(filter, "the variances must be non-negative")},
      // Every finiteness and r's sign come before the signs of q and p0.
      {"kalman_filter_local_level", R"({"x": "1, 2", "q": "-1", "r": "0", "m0": "0", "p0": "1"})",
       invalid(filter, "the measurement variance must be positive")},
      {"kalman_filter_local_level", R"({"x": "1, 2", "q": "-1", "r": "1", "m0": "0", "p0": "1e400"})",
       invalid("p0", "'1e400' is too large for double precision")},
      {"kalman_filter_local_level", R"({"x": "1, 2", "q": "1e400", "r": "0", "m0": "1e400", "p0": "1"})",
       invalid("q", "'1e400' is too large for double precision")},
      {"kalman_filter_local_level", R"({"x": "1, 2", "q": "1", "r": "1", "m0": "1e400", "p0": "-1"})",
       invalid("m0", "'1e400' is too large for double precision")},
  }, AnswerText::Named);
}

TEST(LocalLevel, SmootherThroughTheFront) {
  const std::string smoother = "Rauch-Tung-Striebel smoother (random-walk model)";
  expect_answers({
      // The last smoothed value is the last filtered estimate.
      {"rts_smoother_local_level", object(kLevelA),
       "smoothed=[10.83039127959001,11.013479215813877,11.174936955991214,11.455128935166355,11.624103148133084] "
       "first=10.83039127959001 first_variance=0.6949754602890534"},
      {"rts_smoother_local_level", object(kLevelB),
       "smoothed=[0.1808702742728623,0.1818958800385576,0.1941973210057952,0.1982666548132646] "
       "first=0.1808702742728623 first_variance=0.06612482787275573"},
      // One measurement: the filtered values.
      {"rts_smoother_local_level", R"({"x": "7", "q": "0.5", "r": "2", "m0": "10", "p0": "5"})",
       "smoothed=[7.8] first=7.8 first_variance=1.466666666666667"},
      // A zero predicted variance takes no division: C = 0.
      {"rts_smoother_local_level", R"({"x": "1, 2, 3", "q": "0", "r": "1", "m0": "0", "p0": "0"})",
       "smoothed=[0.0,0.0,0.0] first=0.0 first_variance=0.0"},
      // q = 0 with p0 > 0 divides by P_t alone.
      {"rts_smoother_local_level", R"({"x": "1, 2, 3", "q": "0", "r": "1", "m0": "0", "p0": "2"})",
       "smoothed=[1.7142857142857144,1.7142857142857144,1.7142857142857144] first=1.7142857142857144 "
       "first_variance=0.2857142857142857"},
      // A start 1e12 below the series with a diffuse prior: the carried run
      // carries the gains' and the variances' rounding, and each smoothed
      // value is the exact recursion's nearest double (a gain rounded once
      // moves the first a unit in its last place).
      {"rts_smoother_local_level",
       R"({"x": "995200710563.22, 996900430238.095", "q": "1e14", "r": "1e10", "m0": "0", "p0": "1e20"})",
       "smoothed=[995200880401.6898,996900260300.1051] first=995200880401.6898 first_variance=9999000198.960209"},
      // A gain below the normal range (p0 / r near 3e-330 rounds to 0): the
      // carried variance after the update is the prediction, not K r = 0,
      // which had sent an infinite gain into the smoother.
      {"rts_smoother_local_level",
       R"({"x": "100.000000000088, 100.000000000231", "q": "0", "r": "1e20", "m0": "-100", "p0": "3.1e-310"})",
       "smoothed=[-100.0,-100.0] first=-100.0 first_variance=3.1e-310"},
      {"rts_smoother_local_level", R"({"x": "1, 2", "q": "-0.5", "r": "1", "m0": "0", "p0": "1"})",
       invalid(smoother, "the variances must be non-negative")},
      {"rts_smoother_local_level", R"({"x": "1, 2", "q": "0.5", "r": "0", "m0": "0", "p0": "1"})",
       invalid(smoother, "the measurement variance must be positive")},
  }, AnswerText::Named);
}

TEST(LocalLevel, SteadyStateThroughTheFront) {
  const std::string steady = "Steady-state Kalman gain (random-walk model)";
  expect_answers({
      // (1 - K) P- is one unit in the last place above P- - 1.
      {"kalman_steady_state_gain", R"({"q": "1", "r": "4"})",
       "gain=0.3903882032022075 prior_variance=2.5615528128088303 posterior_variance=1.5615528128088305"},
      {"kalman_steady_state_gain", R"({"q": "2", "r": "4"})", "gain=0.5 prior_variance=4.0 posterior_variance=2.0"},
      {"kalman_steady_state_gain", R"({"q": "0.05", "r": "2.5"})",
       "gain=0.13177446878757823 prior_variance=0.37943617196894563 posterior_variance=0.32943617196894565"},
      // q^2 and 4 q r would underflow to 0 (the gain 1/3) or overflow (a
      // refusal): the variances are combined in their own unit.
      {"kalman_steady_state_gain", R"({"q": "1e-200", "r": "1e-200"})",
       "gain=0.6180339887498949 prior_variance=1.6180339887498948e-200 posterior_variance=6.1803398874989476e-201"},
      {"kalman_steady_state_gain", R"({"q": "1e200", "r": "1e200"})",
       "gain=0.6180339887498949 prior_variance=1.618033988749895e+200 posterior_variance=6.180339887498948e+199"},
      // P- = 1.618 q passes the float range; the gain alone would fit.
      {"kalman_steady_state_gain", R"({"q": "1.5e308", "r": "1.5e308"})",
       invalid(steady, "the values are too large for this computation in double precision: rescale the variances")},
      {"kalman_steady_state_gain", R"({"q": "0", "r": "4"})", invalid(steady, "the process variance must be positive")},
      {"kalman_steady_state_gain", R"({"q": "1", "r": "-1"})",
       invalid(steady, "the measurement variance must be positive")},
      {"kalman_steady_state_gain", R"({"q": "0", "r": "-1"})",
       invalid(steady, "the process variance must be positive")},
      {"kalman_steady_state_gain", R"({"q": "1e400", "r": "-1"})",
       invalid("q", "'1e400' is too large for double precision")},
  }, AnswerText::Named);
}

TEST(LocalLevel, BodiesRefuseWhatTheFrontCannotSend) {
  for (const char* key : {"kalman_filter_local_level", "rts_smoother_local_level"}) {
    expect_bodies({
        {key, {floats({}), f(0.5), f(2), f(10), f(5)}, refused("the measurements needs at least 1 values")},
        {key,
         {floats({1, kNaN}), f(0.5), f(2), f(10), f(5)},
         refused("the measurements must contain finite numbers only")},
        {key,
         {make_list({f(1), make_bool(true)}), f(0.5), f(2), f(10), f(5)},
         refused("the measurements must contain finite numbers only")},
        // The list is checked before anything else.
        {key,
         {floats({kInf}), f(kNaN), f(0), f(kNaN), f(kNaN)},
         refused("the measurements must contain finite numbers only")},
        {key,
         {floats({1}), make_bool(false), f(2), f(10), f(5)},
         refused("the process variance must be a finite number")},
        {key,
         {floats({1}), f(0.5), f(2), f(10), make_none()},
         refused("the initial variance must be a finite number")},
    });
  }
}

// ---- constant velocity ----

TEST(ConstantVelocity, FilterThroughTheFront) {
  const std::string filter = "Kalman filter for a constant-velocity model";
  const std::string x5 = R"("x": "1.1, 1.9, 3.2, 4.0, 4.8")";
  expect_answers({
      {"kalman_filter_constant_velocity",
       object(x5 + R"(, "dt": "1", "q": "0.1", "r": "1", "p0": "0", "v0": "1", "var0": "10")"),
       "position=4.896949573170698 velocity=0.9385623391396838 p11=0.6153900119485677 p12=0.24430952913214324 "
       "p22=0.2244910149533221"},
      {"kalman_filter_constant_velocity",
       R"({"x": "0.0, 0.6, 0.9, 1.6", "dt": "0.5", "q": "0.5", "r": "0.2", "p0": "0", "v0": "0", "var0": "5"})",
       "position=1.514579352699559 velocity=0.9996850408017639 p11=0.13938039151923304 p12=0.13146428955315023 "
       "p22=0.27345680690738555"},
      // By hand: predicted state [2, 0.5], covariance [[22, 10], [10, 6]], S = 23, innovation 0.
      {"kalman_filter_constant_velocity",
       R"({"x": "2.0", "dt": "2", "q": "0.5", "r": "1", "p0": "1", "v0": "0.5", "var0": "4"})",
       "position=2.0 velocity=0.5 p11=0.9565217391304341 p12=0.4347826086956519 p22=1.6521739130434785"},
      // No uncertainty anywhere: the measurements are ignored.
      {"kalman_filter_constant_velocity",
       R"({"x": "5.0", "dt": "1", "q": "0", "r": "1", "p0": "0", "v0": "0", "var0": "0"})",
       "position=0.0 velocity=0.0 p11=0.0 p12=0.0 p22=0.0"},
      {"kalman_filter_constant_velocity",
       R"({"x": "5.0, 6.0", "dt": "1", "q": "0", "r": "1", "p0": "1", "v0": "2", "var0": "0"})",
       "position=5.0 velocity=2.0 p11=0.0 p12=0.0 p22=0.0"},
      {"kalman_filter_constant_velocity",
       object(x5 + R"(, "dt": "1", "q": "-0.1", "r": "1", "p0": "0", "v0": "1", "var0": "10")"),
       invalid(filter, "the variances must be non-negative")},
      {"kalman_filter_constant_velocity",
       object(x5 + R"(, "dt": "1", "q": "0.1", "r": "1", "p0": "0", "v0": "1", "var0": "-1")"),
       invalid(filter, "the variances must be non-negative")},
      {"kalman_filter_constant_velocity",
       object(x5 + R"(, "dt": "0", "q": "0.1", "r": "1", "p0": "0", "v0": "1", "var0": "10")"),
       invalid(filter, "the time step must be positive")},
      {"kalman_filter_constant_velocity",
       object(x5 + R"(, "dt": "1", "q": "0.1", "r": "0", "p0": "0", "v0": "1", "var0": "10")"),
       invalid(filter, "the measurement variance must be positive")},
      // A number typed past the double range is refused while the inputs are
      // read, before the procedure's variance test.
      {"kalman_filter_constant_velocity",
       object(x5 + R"(, "dt": "1", "q": "-0.1", "r": "1", "p0": "1e400", "v0": "1", "var0": "10")"),
       invalid("p0", "'1e400' is too large for double precision")},
      {"kalman_filter_constant_velocity",
       object(x5 + R"(, "dt": "1", "q": "0.1", "r": "1", "p0": "0", "v0": "1e400", "var0": "1e400")"),
       invalid("v0", "'1e400' is too large for double precision")},
      {"kalman_filter_constant_velocity",
       object(x5 + R"(, "dt": "1", "q": "0.1", "r": "1", "p0": "1e400", "v0": "1e400", "var0": "10")"),
       invalid("p0", "'1e400' is too large for double precision")},
      {"kalman_filter_constant_velocity",
       object(x5 + R"(, "dt": "1", "q": "0.1", "r": "1", "p0": "0", "v0": "1e400", "var0": "10")"),
       invalid("v0", "'1e400' is too large for double precision")},
      // dt^4 beyond the float range, and q dt^4 / 4 below the normal range
      // (Q[0][0] 1.2e-324 beside r 1): the noise terms keep their digits, and
      // every output is the exact recursion's nearest double.
      {"kalman_filter_constant_velocity",
       object(x5 + R"(, "dt": "1e78", "q": "0.1", "r": "1", "p0": "0", "v0": "1", "var0": "10")"),
       "position=4.8 velocity=-1.0 p11=1.0 p12=2e-78 p22=10.0"},
      {"kalman_filter_constant_velocity",
       R"({"x": "1.0, 2.0, 3.0", "dt": "1", "q": "5e-324", "r": "5e-324", "p0": "0", "v0": "0", "var0": "5"})",
       "position=3.0 velocity=1.0 p11=5e-324 p12=5e-324 p22=5e-324"},
      // Below the normal range each output is the exact recursion's nearest
      // double too. An entry of r / 2 lies within 1e-100 of the midpoint
      // between 0 and the smallest double, on the side of the smallest double:
      // p11 after a tiny time step,
      {"kalman_filter_constant_velocity",
       R"({"x": "1e-300, 4e-300", "dt": "1e-114", "q": "5e-324", "r": "5e-324", "p0": "-1e-300", "v0": "0", "var0": "1e-197"})",
       "position=2.5e-300 velocity=3.0360337996096596e-288 p11=5e-324 p12=5e-312 p22=1e-197"},
      {"kalman_filter_constant_velocity",
       R"({"x": "4e-300, 1e-289", "dt": "1e-213", "q": "5e-324", "r": "5e-324", "p0": "-4e-300", "v0": "1e-202", "var0": "0.02"})",
       "position=5.0000000002e-290 velocity=2.0240225329921452e-181 p11=5e-324 p12=9.999999999999999e-216 p22=0.02"},
      {"kalman_filter_constant_velocity",
       R"({"x": "5e-300, -4e-301", "dt": "6e-261", "q": "5e-324", "r": "5e-324", "p0": "-5e-300", "v0": "1e-183", "var0": "2e-53"})",
       "position=2.3e-300 velocity=1e-183 p11=5e-324 p12=6e-314 p22=2e-53"},
      {"kalman_filter_constant_velocity",
       R"({"x": "2.5e-300, 1e-297", "dt": "5e-250", "q": "5e-324", "r": "5e-324", "p0": "-2.5e-300", "v0": "1", "var0": "1e-35"})",
       "position=2.5e-250 velocity=1.0 p11=5e-324 p12=2.5e-285 p22=1e-35"},
      // and p12 after one step from a wide prior.
      {"kalman_filter_constant_velocity",
       R"({"x": "-2e-300", "dt": "1", "q": "1e-304", "r": "5e-324", "p0": "-2e-300", "v0": "0", "var0": "1e159"})",
       "position=-2e-300 velocity=0.0 p11=5e-324 p12=5e-324 p22=5e+158"},
      // Variances of 4e7 to 4e8 smallest doubles, where the recursion's error
      // in its own unit could move one.
      {"kalman_filter_constant_velocity",
       R"({"x": "-1e-300, -3e-300, 5e-300", "dt": "1", "q": "5e-324", "r": "7e-156", "p0": "-8", "v0": "0", "var0": "2e-316"})",
       "position=-8.0 velocity=1.3714286224230757e-159 p11=2.00000006e-315 p12=6.00000025e-316 p22=2.00000016e-316"},
      // dt^4 below the normal range while q dt^4 / 4 is in it: the noise terms
      // are formed apart from their power of two.
      {"kalman_filter_constant_velocity",
       R"({"x": "1.0, 2.0", "dt": "3.9e-80", "q": "1e91", "r": "5e-324", "p0": "1", "v0": "0", "var0": "0"})",
       "position=2.0 velocity=5.1282051282051286e+79 p11=5e-324 p12=2.5336699786730594e-244 p22=6.496589688905281e-164"},
      // Gains below the normal range, which keep an absolute error: a far start
      // that k2 pulls into a velocity near 1e-297,
      {"kalman_filter_constant_velocity",
       R"({"x": "5.7e-300, -3.3e-300", "dt": "3000", "q": "5e-324", "r": "7300", "p0": "1.3e19", "v0": "0", "var0": "0"})",
       "position=1.3e+19 velocity=-5.938939783913614e-298 p11=1.000482932828524e-309 p12=2.66795448754e-313 p22=8.8931816e-317"},
      // and a measurement variance of 1.7e308 that leaves k2 near 1e-336, below
      // the smallest double.
      {"kalman_filter_constant_velocity",
       R"({"x": "1e-296, -3.6e-300", "dt": "1", "q": "1.6e-202", "r": "1.7e308", "p0": "-1.4e27", "v0": "0", "var0": "2.2e-28"})",
       "position=-1.4e+27 velocity=5.435294117647057e-309 p11=1.1e-27 p12=4.4e-28 p22=2.2e-28"},
      // A start whose travel over a step (v0 1e12) dwarfs measurements near
      // 1e-299 by 2^1030: the plain state lacks over a thousand bits, a ratio
      // of error to tolerance past the float range, and the multiprecision run
      // starts with them rather than at 256 bits, where two runs agreed on 0.
      {"kalman_filter_constant_velocity",
       R"({"x": "1e-299, 2e-299", "dt": "1", "q": "5e-324", "r": "5e-324", "p0": "1e-299", "v0": "1e12", "var0": "5"})",
       "position=2.000000000000099e-299 velocity=1.000000000000173e-299 p11=5e-324 p12=5e-324 p22=1e-323"},
      // Noise terms some 2^-2100 of a measurement variance of 1.7e308, which no frame
      // of the variances holds: the plain recursion would run on them as 0.
      {"kalman_filter_constant_velocity",
       R"({"x": "-1.6000000000000004e-300, 5.6200000000000004e-300", "dt": "0.5736212088224475", "q": "5e-324", "r": "1.7e308", "p0": "1.6000000000000004e-300", "v0": "-2.024992645018716e-64", "var0": "0"})",
       "position=-2.3231574577844025e-64 velocity=-2.024992645018716e-64 p11=0.0 p12=0.0 p22=5e-324"},
      // One measurement below the normal range, which its frame takes to 0: the
      // floor of the range decides the digits of a position or velocity there.
      {"kalman_filter_constant_velocity",
       R"({"x": "1.002296e-318", "dt": "0.05575442627307205", "q": "5e-324", "r": "5e-324", "p0": "0", "v0": "2.1807070627e-314", "var0": "0"})",
       "position=1.21583778e-315 velocity=2.180696535e-314 p11=0.0 p12=0.0 p22=0.0"},
      {"kalman_filter_constant_velocity",
       R"({"x": "1.83e-310", "dt": "300512.72056406905", "q": "2.964910219082379e194", "r": "1e-322", "p0": "-1.83e-310", "v0": "0", "var0": "7.820681320030752e-60"})",
       "position=1.83e-310 velocity=2.43583699e-315 p11=1e-322 p12=0.0 p22=7.820681320377153e-60"},
      // Outliers at the end, over which the velocity cancels to 1e-20 and
      // 1e-156 of its terms: a velocity near zero is measured on the series'
      // typical step, not on the last measurement (7.09e278 and 0.0 passed
      // there).
      {"kalman_filter_constant_velocity",
       R"({"x": "6.19999848408601, 6.19999916781114, 6.19998881882114, 6.19999387676854, -6.2e294", "dt": "9.99", "q": "1e20", "r": "31", "p0": "-6.2e294", "v0": "31", "var0": "1.3700000000000003e-17"})",
       "position=-6.2e+294 velocity=-1.9934513421217356e+274 p11=31.0 p12=6.206206206206206 p22=21.122223324425526"},
      {"kalman_filter_constant_velocity",
       R"({"x": "6.200000000029698, 6.2000000000138265, 6.19999999998171, 6.2000000000001245, 6.200000000005952, 6.200000000022196, 3.1e176, 6.2e176", "dt": "1e20", "q": "1e20", "r": "5e-324", "p0": "17586639.036826957", "v0": "1", "var0": "9.893734766948824e-228"})",
       "position=6.2e+176 velocity=1.0000000000003517 p11=5e-324 p12=0.0 p22=9.893734766948824e-228"},
  }, AnswerText::Named);
}

TEST(ConstantVelocity, SteadyStateThroughTheFront) {
  const std::string steady = "Steady-state Kalman gains of a constant-velocity model";
  expect_answers({
      {"kalman_steady_state_constant_velocity", R"({"dt": "1", "q": "0.1", "r": "1"})",
       "k_position=0.5462107896452707 k_velocity=0.21302328754263677 prior_p11=1.2036663216789467"},
      {"kalman_steady_state_constant_velocity", R"({"dt": "0.5", "q": "2", "r": "0.3"})",
       "k_position=0.6741992168563419 k_velocity=0.7368862227233114 prior_p11=0.6208080996776442"},
      {"kalman_steady_state_constant_velocity", R"({"dt": "2", "q": "0.1", "r": "1"})",
       "k_position=0.7880395687166079 k_velocity=0.29117721839690147 prior_p11=3.717861696851311"},
      {"kalman_steady_state_constant_velocity", R"({"dt": "1", "q": "0.24", "r": "1"})",
       "k_position=0.6246935829630892 k_velocity=0.3001225417872816 prior_p11=1.66448948007636"},
      // The settling test stops the recursion short of its fixed point: after
      // two steps at dt 1000 (k_velocity 1.3e-10 from it), after 9,983 for q
      // 1e-12 (1.4e-6): the fixed point answers.
      {"kalman_steady_state_constant_velocity", R"({"dt": "1000", "q": "1000", "r": "0.000001"})",
       "k_position=1.0 k_velocity=0.001999999999747018 prior_p11=250000000063245.56"},
      {"kalman_steady_state_constant_velocity", R"({"dt": "1", "q": "0.000000000001", "r": "1"})",
       "k_position=0.0014132140041898526 k_velocity=9.992931431746194e-07 prior_p11=0.0014152140044398527"},
      // A cycle of rounding in the velocity variance never meets the change
      // test; it ends the iteration instead of a million steps and a refusal.
      {"kalman_steady_state_constant_velocity",
       R"({"dt": "0.4264188688542451", "q": "17.495830667464222", "r": "0.2995619407867092"})",
       "k_position=0.8025493501903481 k_velocity=1.4480703560308674 prior_p11=1.2175864761746706"},
      // Far too slow to settle: the closed form's answer at once.
      {"kalman_steady_state_constant_velocity", R"({"dt": "0.001", "q": "0.000001", "r": "1000"})",
       "k_position=7.952675664972495e-06 k_velocity=3.162265085859082e-08 prior_p11=0.007952738910525697"},
      {"kalman_steady_state_constant_velocity", R"({"dt": "1", "q": "0", "r": "1"})",
       invalid(steady, "the acceleration variance must be positive")},
      {"kalman_steady_state_constant_velocity", R"({"dt": "-1", "q": "0", "r": "1"})",
       invalid(steady, "the time step must be positive")},
      {"kalman_steady_state_constant_velocity", R"({"dt": "1", "q": "0.1", "r": "0"})",
       invalid(steady, "the measurement variance must be positive")},
      // prior_p11 = q dt^4 / 4 passes the float range (dt^4 already does);
      // smaller variances bring it back.
      {"kalman_steady_state_constant_velocity", R"({"dt": "1e78", "q": "0.1", "r": "1"})",
       invalid(steady, "the values are too large for this computation in double precision: rescale the variances")},
      // q is the smallest positive double: no unit of the variances brings
      // the prior back, a shorter time step does.
      {"kalman_steady_state_constant_velocity", R"({"dt": "1e300", "q": "5e-324", "r": "1.7e308"})",
       invalid(steady,
               "the values are too large for this computation in double precision: rescale the time step and the "
               "variances")},
  }, AnswerText::Named);
}

TEST(ConstantVelocity, BodiesRefuseWhatTheFrontCannotSend) {
  const PyValue x = floats({1.1, 1.9});
  expect_bodies({
      // An empty series leaves the initial state: p12 is the 0.0 of the start.
      {"kalman_filter_constant_velocity",
       {floats({}), f(1), f(0.1), f(1), f(3), f(-2), f(7)},
       "{'position': 3.0, 'velocity': -2.0, 'p11': 7.0, 'p12': 0.0, 'p22': 7.0}"},
      {"kalman_filter_constant_velocity",
       {floats({1, kNaN}), f(0), f(0), f(0), f(0), f(0), f(0)},
       refused("the measured positions must contain finite numbers only")},
      {"kalman_filter_constant_velocity",
       {x, make_bool(true), f(0.1), f(1), f(0), f(1), f(10)},
       refused("the time step must be a finite number")},
      {"kalman_filter_constant_velocity",
       {x, f(1), f(kNaN), f(1), f(0), f(1), f(10)},
       refused("the acceleration variance must be a finite number")},
      {"kalman_filter_constant_velocity",
       {x, f(1), f(0.1), f(1), f(0), make_str("1"), f(10)},
       refused("the initial velocity must be a finite number")},
      {"kalman_steady_state_constant_velocity",
       {f(1), f(kInf), f(1)},
       refused("the acceleration variance must be a finite number")},
  });
}

// The constant-velocity filter's multiprecision run gives up before it
// starts where its bits over the series would pass a request's work (the
// one sentence of the time bound), and
// settles on the exact recursion's doubles where they fit: x [1000, 1000],
// dt 1e20, v0 1e12, whose gains decide the answer's last bits.
TEST(ConstantVelocity, TheMultiprecisionRunKeepsWithinItsWork) {
  const std::vector<double> long_series(500'000, 1.0);
  const auto passed = cv_filter_settled(long_series, 1.0, 0.1, 1.0, 0.0, 0.0, 1.0, 0.0, 4096);
  ASSERT_FALSE(passed);
  EXPECT_EQ(passed.error().message,
            "the measured positions have 500000 values; with a working precision of 4096 bits this computation "
            "accepts at most 415959, as more would take more than about half a minute");
  const std::vector<double> x{1000.0, 1000.0};
  const auto settled = cv_filter_settled(x, 1e20, 0.0, 1.0, 1000.0, 1e12, 10.0, 0.0, 128);
  ASSERT_TRUE(settled);
  // position, velocity, p11, p12, p22
  EXPECT_EQ(settled->values, (std::vector<double>{1000.0000000008, 1.4e-29, 0.9333333333333333, 8e-21, 1.4e-40}));
}

// An output a hair from the midpoint of two subnormals stands where the
// run tells which side it lies on: its distance from the double, and so its
// room to the midpoint, taken exactly at the run's bits (to 53 bits the
// distance rounds onto the half spacing and the climb ran to its ceiling,
// calling the answer loose). By fractions: the filter's variance lies just
// under 2.5e-324 (nearest 0.0), the constant-velocity p11 just over it
// (nearest 5e-324). Such an answer carries the procedure's assumptions
// alone; the sentence on loose outputs is held by the ladder's tests.
TEST(KalmanWide, AnOutputNearASubnormalMidpointStandsOnItsSide) {
  const struct {
    const char* key;
    const char* inputs;
    const char* values;
  } cases[] = {
      {"kalman_filter_local_level",
       R"({"x": "5.91e-300, -9.999999999999999e-136", "q": "0", "r": "5e-324", "m0": "7.10957424694923e+26",)"
       R"( "p0": "1.2611263898130682e-23"})",
       "estimate=-4.9999999999999994e-136 variance=0.0 gain=0.5 estimates=[2.7852849804339787e-274,"
       "-4.9999999999999994e-136] log_likelihood=-2.00400397538e+76"},
      {"kalman_filter_constant_velocity",
       R"({"x": "-3.87", "dt": "7.586053089390071e-141", "q": "1e-320", "r": "5e-324", "p0": "0",)"
       R"( "v0": "-1.5296257145341915e+62", "var0": "5e-324"})",
       "position=-1.935 velocity=-1.5296257145341915e+62 p11=5e-324 p12=0.0 p22=5e-324"},
      {"kalman_filter_local_level", R"({"x": "1.1, 1.9", "q": "1", "r": "0.1", "m0": "0", "p0": "1"})",
       "estimate=1.8286852589641434 variance=0.09163346613545821 gain=0.9163346613545816 "
       "estimates=[1.0476190476190477,1.8286852589641434] log_likelihood=-2.89005031549"},
  };
  for (const auto& c : cases) {
    const SolveResult answer = answer_of(c.key, *parse_json(c.inputs));
    EXPECT_EQ(answer_text(answer, AnswerText::Named), c.values) << c.inputs;
    const auto procedure = std::ranges::find(model().procedures, std::string_view(c.key), &Procedure::key);
    ASSERT_NE(procedure, model().procedures.end()) << c.key;
    EXPECT_EQ(answer.assumptions, procedure->assumptions) << c.inputs;
  }
}

// The plain covariance recursion takes P[1][1] - k2 P[0][1], which cancels
// once the covariance nearly fixes the velocity by the position, and its
// errors build up: after 500 steps here its P[1][1] lies 1.8e-12 off (and
// P[0][1] 1.3e-14). The covariance is then the carried recursion's, each
// entry the exact recursion's nearest double (by fractions).
TEST(ConstantVelocity, ACovarianceThePlainRecursionLosesIsCarried) {
  std::string x{"0.0"};
  for (int t = 1; t < 500; ++t) x += ", 0.0";
  Json inputs = Json::object();
  inputs.add("x", Json::string(std::move(x)));
  for (const auto& [name, value] : {std::pair{"dt", "8989.06555180239"},
                                    {"q", "7.607681579540529e-64"},
                                    {"r", "1.78538673727345e-53"},
                                    {"p0", "0"},
                                    {"v0", "0"},
                                    {"var0", "1.78538673727345e-47"}})
    inputs.add(name, Json::string(value));
  EXPECT_EQ(answer_text(answer_of("kalman_filter_constant_velocity", inputs), AnswerText::Named),
            "position=0.0 velocity=0.0 p11=1.7853614521971352e-53 p12=3.9425103788582857e-57 "
            "p22=2.3221223075374597e-58");
}

// Once the carried covariance has settled, a block of steps taken at once
// has the last step's gains' bounds, bit for bit, and those are at least
// every earlier step's: the block's state bound takes them for each step.
TEST(ConstantVelocity, ABlockOfSettledStepsTakesItsLastStepsBounds) {
  const double dt = 1.0, q = 0.1, r = 2.0, var0 = 100.0;
  const CvNoise noise = cv_noise(f(dt), f(q)).value();
  CvCovarianceCheck stepwise(var0, dt, r, q, noise, noise.entries);
  CvCovarianceCheck block(var0, dt, r, q, noise, noise.entries);
  while (!stepwise.settled()) {
    stepwise.step();
    block.step();
  }
  const auto errors = [](const CvStepGains& g) {
    return std::array<double, 6>{g.pair_errors.k1, g.pair_errors.k2, g.pair_errors.keep, g.pair_errors.kept_velocity,
                                 g.k1_error,       g.k2_error};
  };
  std::vector<std::array<double, 6>> each;
  for (int t = 0; t < 64; ++t) each.push_back(errors(stepwise.step()));
  const std::array<double, 6> at_once = errors(block.step(64));
  EXPECT_EQ(at_once, each.back());
  for (const auto& earlier : each)
    for (std::size_t i = 0; i < earlier.size(); ++i) EXPECT_LE(earlier[i], at_once[i]);
  EXPECT_LT(each.front()[0], at_once[0]);
}

// Through the front: a start 1e300 off a series near 1, with a prior variance
// of 1e300 beside r = 1, leaves the carried run's bound some 970 bits past
// the tolerance (the gain's complement, near 1e-300, keeps an absolute error
// of its own size there); at 1,127 bits two million measurements would
// pass the work, and the request is refused before any multiprecision run
// with the shared sentence of the time bound. (A million are answered, with
// the exact 1.7500009999925; runs that settled by agreeing took 256 and 512
// bits to a position 6e-6 off it.)
TEST(ConstantVelocity, AFarStartPastTheMultiprecisionWorkIsRefused) {
  const std::array<std::string_view, 7> values{"1.0", "1.25", "1.5", "1.75", "2.0", "2.25", "2.5"};
  std::string x{values[0]};
  for (std::size_t t = 1; t < 2'000'000; ++t) (x += ", ") += values[t % values.size()];
  Json inputs = Json::object();
  inputs.add("x", Json::string(std::move(x)));
  for (const auto& [name, value] :
       {std::pair{"dt", "1"}, {"q", "0"}, {"r", "1"}, {"p0", "1e300"}, {"v0", "0"}, {"var0", "1e300"}})
    inputs.add(name, Json::string(value));
  EXPECT_EQ(answer_text(answer_of("kalman_filter_constant_velocity", inputs), AnswerText::Named),
            invalid("Kalman filter for a constant-velocity model",
                    "the measured positions have 2000000 values; with a working precision of 1127 bits this "
                    "computation accepts at most 1835313, as more would take more than about half a minute"));
}

// Each rung of the ladder answers the rows its bounds send to it, every
// output within 1e-12 of the exact recursion's value (the rows hold its
// nearest doubles, by fractions on the given doubles; the last by the
// closed form of a filter without process noise): the plain recursion in
// doubles where its bound trusts every output on its own value, a start of
// variance 0 among them (its first prediction is singular); the carried run
// where outliers of opposite sign cancel in the plain state (1e150 and
// -1e150 among values near 1e-300, and 1e21 alternating at the end of a
// series near 1e12); the multiprecision run where neither is trusted: a
// start 1e300 off the series with a prior variance of 1e300 beside r = 1,
// where no pair keeps the gain's complement, and a series beside r =
// 1.7e308, whose gains lie below the normal range.
// Each output of a constant-velocity answer within 1e-12 of its own exact
// value, as `exact` writes it ({'position': ..., ...}, the exact values'
// nearest doubles; a subnormal one must be its nearest double).
void expect_within_trust_of(const PyValue& got, const std::string& exact, const std::string& what) {
  std::size_t at = 0;
  for (const char* name : {"position", "velocity", "p11", "p12", "p22"}) {
    at = exact.find(": ", at) + 2;
    double want = 0.0;
    std::from_chars(exact.data() + at, exact.data() + exact.size(), want);
    const double value = py_getitem(got, make_str(name))->as_float();
    EXPECT_LE(std::fabs(value - want), 1e-12 * std::fabs(want)) << what << "\n " << name << " " << value;
  }
}

struct CvRow {
  const char* what;
  std::vector<double> x;
  double dt, q, r, p0, v0, var0;
  Route route;
  const char* expected;
};

std::vector<CvRow> cv_route_rows() {
  std::vector<double> tiny(30);
  for (std::size_t i = 0; i < tiny.size(); ++i) tiny[i] = 1e-300 * (1.0 + 0.01 * static_cast<double>(i));
  tiny[2] = 1e150;
  tiny[5] = -1e150;
  std::vector<double> alternating;
  for (int i = 0; i < 41; ++i) alternating.push_back(i % 2 ? 1e12 + 7 : 1e12 - 7);
  for (const double outlier : {-9.99999999e+20, 1.000000001e+21, -9.99999999e+20, 1.000000001e+21})
    alternating.push_back(outlier);
  const std::array<double, 7> steps{1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5};
  std::vector<double> near_one;
  for (std::size_t t = 0; t < 10; ++t) near_one.push_back(steps[t % steps.size()]);
  std::vector<double> ramp;
  for (std::size_t t = 0; t < 20; ++t) ramp.push_back(steps[t % steps.size()]);
  // A start the measurements never pull in: the plain chain loses every
  // step's move, which the carried state keeps.
  const std::vector<double> unheeded(100000, 1.6e15);
  // Outliers of 1e-205 and -1.5e-134 in a series near 1e-250, dt 100: the
  // covariance settles while it nearly fixes the velocity by the position,
  // where a settled block's bound by rho alone is some 1e11 times the full
  // one. The plain run stands on the full bound.
  std::vector<double> settled_outliers(60);
  for (std::size_t t = 0; t < settled_outliers.size(); ++t)
    settled_outliers[t] = 1e-250 * (1.0 + 0.001 * static_cast<double>((37 * t) % 101));
  settled_outliers[15] = 1e-205;
  settled_outliers[16] = -1.5e-134;
  return {
      {"documented", {1.1, 1.9, 3.2, 4.0, 4.8}, 1, 0.1, 1, 0, 1, 10, Route::kPlain,
       "{'position': 4.896949573170698, 'velocity': 0.9385623391396838, 'p11': 0.6153900119485676, "
       "'p12': 0.24430952913214316, 'p22': 0.22449101495332208}"},
      {"a start of variance 0", {1.1, 1.9, 3.2, 4.0, 4.8}, 1, 0.1, 1, 0, 1, 0, Route::kPlain,
       "{'position': 4.922588205918476, 'velocity': 0.9587197584921602, 'p11': 0.5380572285807591, "
       "'p12': 0.20997767580791463, 'p22': 0.1888804690129314}"},
      {"outliers before a settled covariance that nearly fixes the velocity", settled_outliers, 100,
       4.232401769934556e-05, 207.38810231462335, -6.4788917997603795e-236, 8e-251, 0, Route::kPlain,
       "{'position': 1.9220741903339557e-160, 'velocity': -5.006802412478108e-162, 'p11': 194.48673380027574, "
       "'p12': 2.336745063859186, 'p22': 0.14064170038906282}"},
      {"opposite outliers", tiny, 1e-6, 927.2184691013514, 1.6684864204385087e+68, 1.0000000000000554e-300, 1, 1,
       Route::kPair,
       "{'position': -5.394110449063807e+71, 'velocity': -1.7980368169427442e+76, 'p11': 1.0000000009, "
       "'p12': 3.000000041724831e-05, 'p22': 1.0000000278165542}"},
      {"alternating outliers", alternating, 1e-6, 0, 14.769808338525136, 0, 1, 1, Route::kPair,
       "{'position': 756637151579.6606, 'velocity': 135411388428066.2, 'p11': 0.24711152327405914, "
       "'p12': 2.7683564992424667e-05, 'p22': 0.9999999990878359}"},
      {"a far start no measurement moves", unheeded, 0.1, 0.1, 1e300, 0, 1, 10, Route::kPair,
       "{'position': 10000.0, 'velocity': 1.0, 'p11': 4333333343.250001, 'p12': 600000.0000000001, "
       "'p22': 110.00000000000001}"},
      {"far start", near_one, 1, 0, 1, 1e300, 0, 1e300, Route::kWide,
       "{'position': 1.5227272727272727, 'velocity': -0.03939393939393939, 'p11': 0.34545454545454546, "
       "'p12': 0.05454545454545454, 'p22': 0.012121212121212121}"},
      // A carried position lost past the float range never stands: the
      // multiprecision run holds it.
      {"positions at the top of the float range", {1.7e308, -1.7e308}, 0.0031000000000000003, 1e100, 1e200, 1.7e308,
       1.998, 1, Route::kWide,
       "{'position': 1.7e+308, 'velocity': -2.0257880000000006e+201, 'p11': 2.308802500000001e+90, "
       "'p12': 5.958200000000002e+92, 'p22': 1.9220000000000003e+95}"},
      {"gains below the range", ramp, 1, 0, 1.7e308, 0, 0, 1, Route::kWide,
       "{'position': 4.4054411764705886e-305, 'velocity': 2.1926470588235294e-306, 'p11': 401.0, 'p12': 20.0, "
       "'p22': 1.0}"},
  };
}

TEST(ConstantVelocity, EachRouteAnswersItsRows) {
  for (const CvRow& row : cv_route_rows()) {
    Route route = Route::kPair;
    const PyResult got =
        routed_constant_velocity_filter(floats(row.x), f(row.dt), f(row.q), f(row.r), f(row.p0), f(row.v0),
                                        f(row.var0), route);
    EXPECT_EQ(static_cast<int>(route), static_cast<int>(row.route)) << row.what;
    ASSERT_TRUE(got) << row.what << ": " << got.error().debug_text();
    expect_within_trust_of(*got, row.expected, row.what);
  }
}

// 5,000 measurements on `level` with a `trend` and two waves, each to three
// decimals as a user's data would be: a series long enough for the decided
// runs.
std::vector<double> long_wavy_series(double level, double trend) {
  std::vector<double> x(5000);
  for (std::size_t t = 0; t < x.size(); ++t) {
    const double s = static_cast<double>(t);
    x[t] = level + std::round((trend * s + 15.0 * std::sin(0.5 * s) + 3.0 * std::sin(1.7 * s)) * 1000.0) / 1000.0;
  }
  return x;
}

// A long series answers from a rung in doubles, its position and velocity
// within 1e-12 of the exact recursion's (the multiprecision run's at 256
// bits): an ordinary series, a start far off it, a position gain within
// 2^-10 of one (its complement's form) and a velocity gain k2 dt near one
// (the velocity's complement).
TEST(ConstantVelocity, ALongSeriesAnswersWithinTheTrustOfTheExactValues) {
  struct Case {
    const char* what;
    double dt, q, r, p0, v0, var0;
  };
  const std::array<Case, 4> cases{{
      {"ordinary", 1.0, 0.1, 2.0, 200.0, 0.0, 100.0},
      {"a far start", 1.0, 0.1, 2.0, -1e9, 1e3, 1.0},
      {"a position gain near one", 1.0, 10.0, 1e-8, 0.0, 0.0, 1.0},
      {"a velocity gain near one", 1e3, 1e-3, 1e-6, 5.0, 1.0, 1.0},
  }};
  const std::vector<double> x = long_wavy_series(200.0, 0.8);
  for (const Case& c : cases) {
    Route route = Route::kWide;
    const PyResult got =
        routed_constant_velocity_filter(floats(x), f(c.dt), f(c.q), f(c.r), f(c.p0), f(c.v0), f(c.var0), route);
    ASSERT_TRUE(got) << c.what << ": " << got.error().debug_text();
    EXPECT_NE(static_cast<int>(route), static_cast<int>(Route::kWide)) << c.what;
    const auto exact = cv_filter_settled(x, c.dt, c.q, c.r, c.p0, c.v0, c.var0, 0.0, 256);
    ASSERT_TRUE(exact) << c.what;
    const auto value = [&](const char* name) { return py_getitem(*got, make_str(name))->as_float(); };
    const double position = exact->values[0], velocity = exact->values[1];
    EXPECT_LE(std::fabs(value("position") - position), 1e-12 * std::fabs(position)) << c.what;
    EXPECT_LE(std::fabs(value("velocity") - velocity), 1e-12 * std::fabs(velocity)) << c.what;
  }
}

// A long series whose plain means a start off the series leaves untrusted
// takes the carried run: its estimates are the exact recursion's doubles and
// its log-likelihood the exact one's 12 digits, as the multiprecision run's
// are; a start far off a trend, and a gain near one (its complement's form)
// from a start off a level.
TEST(LocalLevel, ALongSeriesCarriedRunGivesTheExactDoubles) {
  struct Case {
    const char* what;
    double level, trend, q, r, m0, p0;
  };
  const std::array<Case, 2> cases{{
      {"a far start on a trend", 200.0, 0.8, 0.5, 1.0, 1e9, 1.0},
      {"a gain near one", 1e6, 0.0, 10.0, 1e-4, 1e8, 1.0},
  }};
  for (const Case& c : cases) {
    const std::vector<double> x = long_wavy_series(c.level, c.trend);
    const PyResult got = kalman_filter_local_level(floats(x), f(c.q), f(c.r), f(c.m0), f(c.p0));
    ASSERT_TRUE(got) << c.what << ": " << got.error().debug_text();
    const auto route = local_level_filter_route(floats(x), f(c.q), f(c.r), f(c.m0), f(c.p0));
    ASSERT_TRUE(route);
    EXPECT_EQ(static_cast<int>(*route), static_cast<int>(Route::kPair)) << c.what;
    const auto exact = local_level_settled({x, c.q, c.r, c.m0, c.p0}, false);
    ASSERT_TRUE(exact) << c.what;
    const std::vector<double> estimates(exact->begin(), exact->begin() + static_cast<std::ptrdiff_t>(x.size()));
    EXPECT_EQ(shown(*py_getitem(*got, make_str("estimates"))), shown(make_float_list(estimates))) << c.what;
    EXPECT_EQ(py_getitem(*got, make_str("log_likelihood"))->as_float(),
              round12(make_float(exact->back()))->as_float())
        << c.what;
  }
}

// The smoother's multiprecision run past the memory a request may take is
// refused before it starts, its sentence naming the measurements as a
// plural.
TEST(LocalLevel, AMultiprecisionRunPastItsMemoryIsRefusedInOneSentence) {
  const std::vector<double> x(3'500'000, 0.0);
  const auto refused = local_level_settled({x, 1.0, 1.0, 0.0, 1.0}, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "the measurements have 3500000 values; with a working precision of 128 bits this computation accepts "
            "at most 3412315, as more would need over 1 GB of memory");
}

// The multiprecision run trusts its outputs only where its running bound
// holds each within 1e-12 of its own value: at every precision, a run that
// trusts them gives each within 1e-12 of a run of 1,500 bits, and a run that
// does not tells how many more bits would.
TEST(ConstantVelocity, AMultiprecisionRunTrustsOnlyOutputsWithinTheTolerance) {
  for (const CvRow& row : cv_route_rows()) {
    SCOPED_TRACE(row.what);
    const std::vector<double> exact =
        cv_filter_wide(row.x, row.dt, row.q, row.r, row.p0, row.v0, row.var0, 0.0, 1500).values;
    bool trusted = false;
    for (long bits = 56; bits < 1500; bits += 12) {
      const WideRun run = cv_filter_wide(row.x, row.dt, row.q, row.r, row.p0, row.v0, row.var0, 0.0, bits);
      if (run.lacking > 0.0) continue;
      trusted = true;
      for (std::size_t i = 0; i < exact.size(); ++i)
        EXPECT_LE(std::fabs(run.values[i] - exact[i]), 1e-12 * std::fabs(exact[i])) << bits << " output " << i;
    }
    EXPECT_TRUE(trusted);
  }
}

// A work limit passed inside a body ends it with the runtime's error, unchanged.
TEST(KalmanGroup, AWorkLimitStopsABody) {
  const std::vector<std::pair<const char*, std::vector<PyValue>>> calls = {
      {"kalman_filter_local_level", {floats({1, 2, 3}), f(0.5), f(2), f(10), f(5)}},
      {"rts_smoother_local_level", {floats({1, 2, 3}), f(0.5), f(2), f(10), f(5)}},
      {"kalman_steady_state_constant_velocity", {f(1), f(0.1), f(1)}},
  };
  for (const auto& [key, args] : calls) expect_work_limit_stops(key, args, 40);
}

// ---- units ----

// A series written in a unit 2^k far from 1, its variances in 2^2k: each
// filter runs on it in its frame, where the squares of the innovations
// neither overflow nor fall below the normal range, and gives the plain
// run's numbers: means times 2^k, variances times 2^2k, the gains as they
// are, the log-likelihood less n k log 2 (to its 12 digits).
TEST(KalmanGroup, ASeriesInAFarUnitFiltersAsThePlainOne) {
  constexpr int kLogLikelihood = -1;
  struct Filter {
    const char* key;
    std::vector<std::pair<const char*, int>> outputs;  // the name and its power of the unit
  };
  const Filter filters[] = {
      {"kalman_filter_local_level",
       {{"estimates", 1}, {"variance", 2}, {"gain", 0}, {"log_likelihood", kLogLikelihood}}},
      {"rts_smoother_local_level", {{"smoothed", 1}, {"first_variance", 2}}},
      {"kalman_filter_constant_velocity", {{"position", 1}, {"velocity", 1}, {"p11", 2}, {"p12", 2}, {"p22", 2}}},
  };
  const std::vector<double> x = {1, 3, 2, 2.5};
  const auto run = [&x](const Filter& filter, int k, double variance) {
    std::vector<double> xs;
    for (const double v : x) xs.push_back(std::ldexp(v, k));
    const PyValue v = f(std::ldexp(variance, 2 * k));
    const PyValue start = f(std::ldexp(1.0, k));
    if (std::string_view(filter.key) == "kalman_filter_constant_velocity")
      return call_body(filter.key, {floats(xs), f(1), v, v, start, f(0), v});
    return call_body(filter.key, {floats(xs), v, v, start, v});
  };
  // Innovations far beyond the noise: at 2^520 their squares pass the double range.
  for (const auto& [k, variance] : {std::pair{520, 0x1p-40}, std::pair{-520, 0x1p40}}) {
    for (const Filter& filter : filters) {
      const PyResult plain = run(filter, 0, variance);
      const PyResult scaled = run(filter, k, variance);
      ASSERT_TRUE(plain && scaled) << filter.key << " at 2^" << k << ": " << shown(scaled);
      for (const auto& [name, power] : filter.outputs) {
        const PyValue plain_value = *py_getitem(*plain, make_str(name));
        const PyValue scaled_value = *py_getitem(*scaled, make_str(name));
        if (power == kLogLikelihood) {
          const double expected = plain_value.as_float() - 4.0 * k * std::numbers::ln2;
          EXPECT_NEAR(scaled_value.as_float(), expected, 1e-11 * std::abs(expected)) << filter.key << " at 2^" << k;
          continue;
        }
        const bool list = plain_value.is(Kind::List);
        const std::vector<double> plain_items = list ? floats_of(plain_value) : std::vector{plain_value.as_float()};
        const std::vector<double> scaled_items = list ? floats_of(scaled_value) : std::vector{scaled_value.as_float()};
        ASSERT_EQ(plain_items.size(), scaled_items.size()) << filter.key << " " << name;
        for (std::size_t t = 0; t < plain_items.size(); ++t)
          EXPECT_EQ(scaled_items[t], std::ldexp(plain_items[t], power * k))
              << filter.key << " " << name << "[" << t << "] at 2^" << k;
      }
    }
  }
}

// ---- the pack's documented questions ----

const std::set<std::string>& group_keys() {
  static const std::set<std::string> keys = {"kalman_update",
                                             "kalman_step",
                                             "kalman_filter_local_level",
                                             "rts_smoother_local_level",
                                             "kalman_steady_state_gain",
                                             "kalman_filter_constant_velocity",
                                             "kalman_steady_state_constant_velocity"};
  return keys;
}

// Each documented question with the inputs its form gives, solved with the
// values of the worked examples; every variant the pack lists beside it is
// solved too.
TEST(KalmanGroup, DocumentedQuestionsSolveWithTheWorkedValues) {
  const std::vector<std::pair<std::string_view, std::string>> expected = {
      {"Do a Kalman update with prior mean = 10, prior variance = 4, measurement = 12 and measurement variance = 1.",
       "mean=11.6 variance=0.7999999999999998 gain=0.8"},
      {"Kalman filter: prior estimate -3.5, prior variance 0.5, measurement -2.0, measurement noise variance 2.5. "
       "Find the posterior.",
       "mean=-3.25 variance=0.4166666666666667 gain=0.16666666666666666"},
      {"Do one Kalman filter step with previous estimate = 10, previous variance = 4, process variance = 1, "
       "measurement = 12 and measurement variance = 2.",
       "mean=11.428571428571429 variance=1.4285714285714284 gain=0.7142857142857143 prior_variance=5.0"},
      {"Kalman filter step: previous estimate 0.5, previous variance 0.2, process noise variance 0.05, new "
       "measurement 1.4, measurement variance 0.3.",
       "mean=0.9090909090909091 variance=0.13636363636363635 gain=0.45454545454545453 prior_variance=0.25"},
      {"Run a Kalman filter with process variance = 0.5, measurement variance = 2, initial estimate = 10 and initial "
       "variance = 5 for the measurements [10.4, 11.1, 10.7, 11.9, 12.3].",
       "estimate=11.624103148133084 variance=0.7906396594267739 gain=0.395319829713387 "
       "estimates=[10.293333333333333,10.693277310924369,10.696149217809866,11.182224215246636,11.624103148133084] "
       "log_likelihood=-8.6171180618"},
      {"Apply the Kalman filter with process variance 0.01, measurement variance 0.25, initial estimate 0 and initial "
       "variance 1 to the measurements [0.2, -0.1, 0.4, 0.3].",
       "estimate=0.1982666548132646 variance=0.06778331936261285 gain=0.2711332774504514 "
       "estimates=[0.16031746031746033,0.04135493880365457,0.16042256829770477,0.1982666548132646] "
       "log_likelihood=-2.66675606389"},
      {"Apply the RTS smoother with process variance = 0.5, measurement variance = 2, initial estimate = 10 and "
       "initial variance = 5 for the measurements [10.4, 11.1, 10.7, 11.9, 12.3].",
       "smoothed=[10.83039127959001,11.013479215813877,11.174936955991214,11.455128935166355,11.624103148133084] "
       "first=10.83039127959001 first_variance=0.6949754602890534"},
      {"Smooth the measurements [0.2, -0.1, 0.4, 0.3] with the Rauch-Tung-Striebel smoother, process variance 0.01, "
       "measurement variance 0.25, initial estimate 0 and initial variance 1.",
       "smoothed=[0.1808702742728623,0.1818958800385576,0.1941973210057952,0.1982666548132646] "
       "first=0.1808702742728623 first_variance=0.06612482787275573"},
      {"Find the steady-state Kalman gain with process variance 1 and measurement variance 4.",
       "gain=0.3903882032022075 prior_variance=2.5615528128088303 posterior_variance=1.5615528128088305"},
      {"What is the steady-state Kalman gain for a random walk with process noise variance 0.05 and measurement "
       "noise variance 2.5?",
       "gain=0.13177446878757823 prior_variance=0.37943617196894563 posterior_variance=0.32943617196894565"},
      {"Run a constant-velocity Kalman filter with time step 1, process variance 0.1, measurement variance 1, "
       "initial position 0, initial velocity 1 and initial variance 10 for the positions [1.1, 1.9, 3.2, 4.0, 4.8].",
       "position=4.896949573170698 velocity=0.9385623391396838 p11=0.6153900119485677 p12=0.24430952913214324 "
       "p22=0.2244910149533221"},
      {"Track position and velocity with a Kalman filter: time step 0.5, acceleration variance 0.5, measurement "
       "variance 0.2, initial position 0, initial velocity 0, initial variance 5, positions [0.0, 0.6, 0.9, 1.6].",
       "position=1.514579352699559 velocity=0.9996850408017639 p11=0.13938039151923304 p12=0.13146428955315023 "
       "p22=0.27345680690738555"},
      {"Find the steady-state Kalman gains of a constant-velocity model with time step 1, process variance 0.1 and "
       "measurement variance 1.",
       "k_position=0.5462107896452707 k_velocity=0.21302328754263677 prior_p11=1.2036663216789467"},
      {"What are the steady-state gains of a constant velocity Kalman filter with time step 0.5, acceleration "
       "variance 2 and measurement variance 0.3?",
       "k_position=0.6741992168563419 k_velocity=0.7368862227233114 prior_p11=0.6208080996776442"},
  };
  std::set<std::string> seen;
  for (const Json* form : documented_forms(group_keys())) {
    const std::string question = form->find("q")->as_string();
    const auto it = std::ranges::find(expected, question, [](const auto& e) { return e.first; });
    ASSERT_NE(it, expected.end()) << "no expected outputs for: " << question;
    EXPECT_EQ(form->find("outcome")->as_string(), kSolved) << question;
    const SolveResult answer = answer_of(form->find("key")->as_string(), *form->find("inputs"));
    EXPECT_EQ(answer_text(answer, AnswerText::Named), it->second) << question;
    expect_variants_solved(*form);
    seen.insert(question);
  }
  EXPECT_EQ(seen.size(), expected.size());
}

// The documented questions that are not solved, with the values they state.
TEST(KalmanGroup, DocumentedQuestionsThatAreNotSolved) {
  expect_answers({
      // "Do a Kalman update with prior mean = 10, prior variance = -4, ..."
      {"kalman_update", R"({"m": "10", "p": "-4", "z": "12", "r": "1"})",
       invalid("Kalman measurement update (scalar)", "the prior variance must be positive")},
      // "Do one Kalman filter step with previous estimate = 10, process variance = 1, ..." (no previous variance)
      {"kalman_step", R"({"m": "10", "z": "12", "q": "1", "r": "2"})",
       std::string(kNeedsInput) +
           ": kalman_step needs p (previous estimate variance). Example: solve('kalman_step', m=10, p=4, z=12, q=1, "
           "r=2)."},
      // "Run a Kalman filter with process variance = 0.5 for the measurements [1, 2]."
      {"kalman_filter_local_level", R"({"x": "1, 2", "q": "0.5"})",
       std::string(kNeedsInput) +
           ": kalman_filter_local_level needs r, m0, p0 (measurement noise variance; initial state estimate; initial "
           "variance). Example: solve('kalman_filter_local_level', x='10.4, 11.1, 10.7, 11.9, 12.3', q=0.5, "
           "r=2, m0=10, p0=5)."},
      // "Find the steady-state Kalman gain with process variance 1."
      {"kalman_steady_state_gain", R"({"q": "1"})",
       std::string(kNeedsInput) + ": kalman_steady_state_gain needs r (measurement noise variance (> 0)). Example: "
                                  "solve('kalman_steady_state_gain', q=1, r=4)."},
  }, AnswerText::Named);
}

// ---- the CPython transcription and the outside references ----

std::vector<PyValue> args_of(const Json& row) {
  std::vector<PyValue> args;
  for (const Json& arg : row.find("args")->items()) args.push_back(value_of(arg));
  return args;
}

// The local-level filter and smoother answer from the first rung whose
// bound trusts each output on its own value: the plain recursion's digits
// where it stands, a carried or multiprecision run's elsewhere.
bool answers_on_own_value(const Json& row) {
  const std::string key = row.find("key")->as_string();
  return key == "kalman_filter_local_level" || key == "rts_smoother_local_level";
}

// `ours`, a float or a list of them, each within 1e-12 of `theirs`.
void expect_floats_close(const PyValue& ours, const Json& theirs, const std::string& what) {
  const bool list = theirs.kind() == JsonKind::Array;
  const std::vector<double> mine = list ? floats_of(ours) : std::vector{ours.as_float()};
  const std::vector<Json> items = list ? theirs.items() : std::vector<Json>{theirs};
  ASSERT_EQ(mine.size(), items.size()) << what;
  for (std::size_t i = 0; i < mine.size(); ++i)
    EXPECT_TRUE(close(mine[i], *items[i].number_as_double())) << what << "[" << i << "]: " << mine[i];
}

// Worked examples, refusals and random requests: the repr of the answer (or
// the error's kind and message) and the number of work-budget steps,
// exactly; the arguments are left as they were. A local-level answer that a
// rung past the plain one gives lies within 1e-12 of the recorded one.
//
// The constant-velocity filter's rows record its exact values' nearest
// doubles, which its multiprecision run gives: an answer from a rung in
// doubles stands within 1e-12 of each, and counts the steps recorded less
// the multiprecision run's charge (seven a measurement) where the
// transcription took that run.
void expect_constant_velocity_as_recorded(const Json& row) {
  const std::string line = json_text(row);
  const std::vector<PyValue> args = args_of(row);
  const std::uint64_t start = budget_counter();
  const PyResult got = call_body("kalman_filter_constant_velocity", args);
  const std::uint64_t steps = budget_counter() - start;
  const auto recorded = static_cast<std::uint64_t>(*row.find("steps")->number_as_int64());
  const auto wide_charge = 7 * static_cast<std::uint64_t>(row.find("args")->items().front().items().size());
  EXPECT_TRUE(steps == recorded || steps + wide_charge == recorded) << line << "\n steps " << steps;
  if (row.find("error")) {
    expect_as_recorded(row);
    return;
  }
  ASSERT_TRUE(got) << line << "\n got " << got.error().debug_text();
  expect_within_trust_of(*got, row.find("result")->as_string(), line);
}

TEST(KalmanGroup, MatchesTheCPythonTranscriptionBitForBit) {
  const std::vector<Json> rows = golden_rows("kalman/cases.jsonl");
  ASSERT_GT(rows.size(), 250u) << "missing golden file";
  std::set<std::string> keys;
  for (const Json& c : rows) {
    keys.insert(c.find("key")->as_string());
    if (c.find("key")->as_string() == "kalman_filter_constant_velocity") {
      expect_constant_velocity_as_recorded(c);
      continue;
    }
    const Json* result = c.find("result");
    const PyResult got = call_body(c.find("key")->as_string(), args_of(c));
    if (!answers_on_own_value(c) || result == nullptr || !got || py_repr(*got) == result->as_string()) {
      expect_as_recorded(c);
      continue;
    }
    std::string recorded = result->as_string();
    std::ranges::replace(recorded, '\'', '"');
    const auto outputs = parse_json(recorded);
    ASSERT_TRUE(outputs) << recorded;
    for (const JsonMember& output : outputs->members())
      expect_floats_close(*py_getitem(*got, make_str(output.key)), output.value, json_text(c) + " " + output.key);
  }
  EXPECT_EQ(keys, group_keys());
}

// Initial states far from the series' level (each answer moves off m0 by
// less than its last place, or only by the measurements' pull), diffuse
// priors at each level, and constant-velocity steady states that do not
// settle or whose q / r or dt lies beyond the float range, beside their exact
// values (rational arithmetic on the given doubles, 60 digits where a root or
// a logarithm enters). Every output lies within the units in the last place
// of its largest exact magnitude (a list's) that its row holds, a
// local-level or constant-velocity one within 1e-12 of its own exact value;
// the log-likelihood, rounded to 12 digits, within 1e-11.
// The constant-velocity filter's outputs each within 1e-12 of their own
// exact value (a subnormal one exactly its nearest double).
void expect_within_trust_of_exact(const Json& row) {
  const std::string line = json_text(row).substr(0, 200);
  const PyResult got = call_body(row.find("key")->as_string(), args_of(row));
  ASSERT_TRUE(got) << line << ": " << shown(got);
  for (const JsonMember& expect : row.find("expect")->members()) {
    const double exact = *expect.value.number_as_double();
    const double mine = py_getitem(*got, make_str(expect.key))->as_float();
    EXPECT_LE(std::abs(mine - exact), 1e-12 * std::abs(exact)) << line << " " << expect.key << ": " << mine
                                                              << " vs " << exact;
  }
}

TEST(KalmanGroup, AgreesWithTheExactValuesAtEachPriorAndLevel) {
  const std::vector<Json> rows = golden_rows("kalman/exact.jsonl");
  ASSERT_GT(rows.size(), 60u) << "missing golden file";
  for (const Json& row : rows) {
    if (row.find("key")->as_string() == "kalman_filter_constant_velocity") {
      expect_within_trust_of_exact(row);
      continue;
    }
    if (!answers_on_own_value(row)) {
      expect_within_ulps_of_exact(row);
      continue;
    }
    const PyResult got = call_body(row.find("key")->as_string(), args_of(row));
    ASSERT_TRUE(got) << json_text(row).substr(0, 200) << ": " << shown(got);
    for (const JsonMember& expect : row.find("expect")->members()) {
      const PyValue ours = *py_getitem(*got, make_str(expect.key));
      if (expect.key == "log_likelihood") {
        EXPECT_TRUE(close(ours.as_float(), *expect.value.number_as_double(), 0.0, 1e-11)) << json_text(row);
      } else {
        expect_floats_close(ours, expect.value, json_text(row).substr(0, 200) + " " + expect.key);
      }
    }
  }
}

// Steady states beside their fixed point, exact from the given doubles and
// rounded once: the documented ones, slow recursions over q dt^4 / r from
// 1e-13 to 3e-8, and variances and time steps at the ends of the range.
// Where the procedure's own arithmetic stands ("nearest" false) it lies
// within 1e-12 of the fixed point; elsewhere the answer is the nearest double,
// a subnormal or 0 included. Only a variance past the float range is refused.
TEST(KalmanGroup, SteadyStatesLieAtTheirFixedPoint) {
  const std::vector<Json> rows = golden_rows("kalman/steady.jsonl");
  ASSERT_GT(rows.size(), 40u) << "missing golden file";
  for (const Json& c : rows) {
    const std::string line = json_text(c);
    const PyResult got = call_body(c.find("key")->as_string(), args_of(c));
    if (const Json* refusal = c.find("refused")) {
      ASSERT_FALSE(got) << line;
      EXPECT_EQ(got.error().kind, ErrorKind::Value) << line;
      EXPECT_EQ(got.error().message, refusal->as_string()) << line;
      continue;
    }
    ASSERT_TRUE(got) << line << ": " << shown(got);
    const bool nearest = c.find("nearest")->as_bool();
    for (const JsonMember& expect : c.find("expect")->members()) {
      const double ours = py_getitem(*got, make_str(expect.key))->as_float();
      const double exact = *expect.value.number_as_double();
      if (nearest)
        EXPECT_EQ(ours, exact) << line << " " << expect.key;
      else
        EXPECT_LE(std::abs(ours - exact), 1e-12 * std::abs(exact)) << line << " " << expect.key;
    }
  }
}

// numpy's textbook filter and smoother, statsmodels' local level with a known
// start, and scipy's discrete Riccati solution, each within a relative 1e-12
// (of the largest magnitude, for a list). The log-likelihood is compared
// before its rounding to 12 digits.
TEST(KalmanGroup, AgreesWithNumpyStatsmodelsAndScipy) {
  const std::vector<Json> rows = golden_rows("kalman/reference.jsonl");
  ASSERT_GT(rows.size(), 150u) << "missing golden file";
  std::set<std::string> sources;
  for (const Json& c : rows) {
    const std::string key = c.find("key")->as_string();
    const std::string line = c.find("source")->as_string() + " " + json_text(c).substr(0, 160);
    const std::vector<PyValue> args = args_of(c);
    const PyResult got = call_body(key, args);
    ASSERT_TRUE(got) << line;
    for (const JsonMember& expect : c.find("expect")->members()) {
      PyValue ours;
      if (expect.key == "raw_log_likelihood") {
        const auto run = local_level_filter(args[0], args[1], args[2], args[3], args[4]);
        ASSERT_TRUE(run && run->run) << line;
        ours = make_float(run->run->log_likelihood);
      } else {
        ours = *py_getitem(*got, make_str(expect.key));
      }
      if (expect.value.kind() == JsonKind::Array) {
        const auto& theirs = expect.value.items();
        const auto& mine = seq_items(ours);
        ASSERT_EQ(mine.size(), theirs.size()) << line << " " << expect.key;
        double scale = 0.0;
        for (std::size_t i = 0; i < mine.size(); ++i)
          scale = std::max({scale, std::abs(mine[i].as_float()), std::abs(*theirs[i].number_as_double())});
        for (std::size_t i = 0; i < mine.size(); ++i)
          EXPECT_TRUE(within(mine[i].as_float(), *theirs[i].number_as_double(), scale))
              << line << " " << expect.key << "[" << i << "]";
      } else {
        const double mine = ours.as_float();
        const double theirs = *expect.value.number_as_double();
        EXPECT_TRUE(close(mine, theirs))
            << line << " " << expect.key << ": " << mine << " vs " << theirs;
      }
    }
    sources.insert(c.find("source")->as_string());
  }
  EXPECT_EQ(sources, (std::set<std::string>{"numpy", "scipy", "statsmodels"}));
}

}  // namespace
}  // namespace time_series
