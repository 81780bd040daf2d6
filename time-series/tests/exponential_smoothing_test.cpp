// The exponential-smoothing procedures: worked examples to the last digit
// through the solving front and the model's own pack, the refusals in their
// order (by calling the bodies where the front refuses first), the documented
// questions of the pack, and spot checks against statsmodels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "num/exact_sum.h"
#include "procedure_test_support.h"
#include "procedures/exponential_smoothing/holt.h"
#include "procedures/exponential_smoothing/holt_winters.h"
#include "procedures/exponential_smoothing/simple.h"
#include "procedures/exponential_smoothing/updates.h"
#include "py/power.h"
#include "unit_and_level_support.h"

namespace time_series {
namespace {

using namespace testing;

// ---- through the solving front ----

// The inputs of these cases are the members of the inputs object, as JSON text.
void run(std::vector<FrontCase> cases) {
  for (FrontCase& c : cases) c.inputs = "{" + c.inputs + "}";
  expect_answers(cases, AnswerText::Named);
}

// ---- calling a body directly ----

// The multiplicative Holt-Winters refusal of a recursion that leaves the doubles.
constexpr const char* kMultiplicativeOutOfRange =
    "the multiplicative method leaves double precision on this series (its values span too wide a range, or its "
    "level plus trend comes too near 0): use the additive method, or a series whose values lie nearer each other";

// "forecast=22.0928 sse=..." with each value's repr, or the error's debug text.
std::string show(const PyResult& r) {
  if (!r) return r.error().debug_text();
  if (!r->is(Kind::Dict)) return "not a dict: " + py_repr(*r);
  std::string text;
  for (const auto& [key, value] : dict_pairs(*r)) {
    if (!text.empty()) text += ' ';
    text += str_text(key) + "=" + py_repr(value);
  }
  return text;
}

struct Call {
  const char* what;
  std::function<PyResult()> run;
  std::string expected;
};

void run(const std::vector<Call>& cases) {
  for (const Call& c : cases) EXPECT_EQ(show(c.run()), c.expected) << c.what;
}

// ---- simple exponential smoothing and the best alpha ----

TEST(SimpleSmoothing, WorkedExamplesThroughTheFront) {
  const std::string ses = "Simple exponential smoothing";
  const std::string best = "Best smoothing constant for simple exponential smoothing";
  run({
      // The first error, 0, is part of the sum.
      {"simple_exponential_smoothing", R"("x": "20, 22, 21, 24, 23", "alpha": "0.3")",
       "forecast=22.0928 sse=16.598015999999983"},
      // The first error x_1 - l0 = -1 counts.
      {"simple_exponential_smoothing", R"("x": "50, 52, 49, 55, 53, 56", "alpha": "0.5", "l0": "51")",
       "forecast=54.390625 sse=42.6298828125"},
      {"simple_exponential_smoothing", R"("x": "7.5", "alpha": "0.4")", "forecast=7.5 sse=0.0"},
      // alpha = 1: the last observation and the squared steps (with x_1 - l0).
      {"simple_exponential_smoothing", R"("x": "0.7, 0.1, 0.4", "alpha": "1")",
       "forecast=0.4 sse=0.45"},
      {"simple_exponential_smoothing", R"("x": "3, 5", "alpha": "1", "l0": "2")", "forecast=5.0 sse=5.0"},
      {"simple_exponential_smoothing", R"("x": "1, 2", "alpha": "1.5")", invalid(ses, "alpha must lie in (0, 1]")},
      {"simple_exponential_smoothing", R"("x": "1, 2", "alpha": "0")", invalid(ses, "alpha must lie in (0, 1]")},
      {"simple_exponential_smoothing", R"("x": "1, 2", "alpha": "-0.2")", invalid(ses, "alpha must lie in (0, 1]")},
      {"ses_best_alpha", R"("x": "20, 22, 21, 24, 23, 26", "alphas": "0.1, 0.3, 0.5")",
       "alpha=0.5 sse=23.8125 forecast=24.375"},
      {"ses_best_alpha", R"("x": "5, 9, 4, 8, 6, 7, 5", "alphas": "0.2, 0.8")",
       "alpha=0.2 sse=28.2413942784 forecast=5.935423999999999"},
      // 1 comes back as the float the check made of it.
      {"ses_best_alpha", R"("x": "1, 2, 3, 4", "alphas": "1, 0.3")", "alpha=1.0 sse=3.0 forecast=4.0"},
      // An equal sse never replaces the best so far.
      {"ses_best_alpha", R"("x": "5, 5, 5", "alphas": "0.4, 0.9")", "alpha=0.4 sse=0.0 forecast=5.0"},
      {"ses_best_alpha", R"("x": "5, 9, 4, 8", "alphas": "0.5, 0.5")", "alpha=0.5 sse=31.25 forecast=6.75"},
      {"ses_best_alpha", R"("x": "5, 9, 4, 8", "alphas": "0.2, 1.2")", invalid(best, "alpha must lie in (0, 1]")},
      // Values on two scales far apart: a unit for 1e150 would take 1e-300
      // to 0, the last level of alpha 1; and a candidate whose sum passes
      // the float range loses to one within it rather than refusing.
      {"ses_best_alpha", R"("x": "1e-300, 1e150, 3e-300, 1e-300", "alphas": "1")",
       "alpha=1.0 sse=1.9999999999999998e+300 forecast=1e-300"},
      {"ses_best_alpha", R"("x": "1e-300, 1e154, 1e154, 1e154, 1e154, 1e154, 1e154", "alphas": "0.01, 1")",
       "alpha=1.0 sse=1e+308 forecast=1e+154"},
      // The chosen candidate's forecast, lost to cancellation below outliers
      // of 4.13e150 where the data's scale still trusted 4.03e118: its exact
      // value's nearest double.
      {"ses_best_alpha",
       R"("x": "0.11, -0.8, -1.79, -0.27, -4.13e150, -2.52, 4.13e150, -1.26, 1.61, -0.06", )"
       R"("alphas": "0.5, 7.522398463375633e-17")",
       "alpha=7.522398463375633e-17 sse=3.41138e+301 forecast=4.674043135812355e+118"},
  });
}

// A long series on a level far above its one-step errors: each squared error
// carries the level's last place and the sum rounds at each addition, bounds
// that pass 1e-12 of the sum but stay within the 1e-9 promised, so the answer
// is the recursion as specified, its sum added in order to the last bit.
TEST(SimpleSmoothing, ALongSeriesKeepsTheSumAddedInOrder) {
  std::vector<double> x;
  for (int t = 0; t < 20000; ++t) x.push_back(30000.0 + std::round(std::sin(0.7 * t) * 1000.0) / 1000.0);
  const double alpha = 0.3;
  double level = x[0];
  double sse = 0.0;
  std::vector<double> squares;
  for (const double xt : x) {
    squares.push_back(float_pow(xt - level, 2.0)->as_float());
    sse = sse + squares.back();
    level = level + alpha * (xt - level);
  }
  // A compensated sum would be another double: the case tells them apart.
  ASSERT_NE(sse, nuvo::exact_sum(squares));
  EXPECT_EQ(show(simple_exponential_smoothing(floats(x), f(alpha), make_none())),
            "forecast=" + py_repr(make_float(level)) + " sse=" + py_repr(make_float(sse)));
}

TEST(SimpleSmoothing, RefusalsInTheirOrder) {
  const std::string alpha_range = refused("alpha must lie in (0, 1]");
  const std::string alpha_finite = refused("alpha must be a finite number");
  const std::string l0_finite = refused("the initial level must be a finite number");
  const std::string series_finite = refused("the series must contain finite numbers only");
  run({
      {"bool alpha", [] { return simple_exponential_smoothing(floats({1, 2}), make_bool(true), none()); },
       alpha_finite},
      {"bool item", [] { return simple_exponential_smoothing(make_list({f(1), make_bool(true)}), f(0.5), none()); },
       series_finite},
      {"empty series", [] { return simple_exponential_smoothing(floats({}), f(0.5), none()); },
       refused("the series needs at least 1 values")},
      // The initial level is looked at only after x and alpha.
      {"bad series before bad l0", [] { return simple_exponential_smoothing(floats({1, kNaN}), f(0.5), f(kInf)); },
       series_finite},
      {"bad alpha before bad l0", [] { return simple_exponential_smoothing(floats({1, 2}), f(2.0), f(kInf)); },
       alpha_range},
      {"infinite l0", [] { return simple_exponential_smoothing(floats({1, 2}), f(0.5), f(kInf)); }, l0_finite},
      {"int l0 used as a float", [] { return simple_exponential_smoothing(floats({3}), f(0.5), i(1)); },
       "forecast=2.0 sse=4.0"},
      {"one value for the best alpha", [] { return ses_best_alpha(floats({4}), floats({0.5, 7})); },
       refused("the series needs at least 2 values")},
      {"bad candidate", [] { return ses_best_alpha(floats({4, 5}), make_list({f(0.5), make_bool(false)})); },
       refused("the candidate alphas must contain finite numbers only")},
      {"no candidate", [] { return ses_best_alpha(floats({4, 5}), floats({})); },
       type_error("object is not subscriptable").debug_text()},
      // Errors beyond the float range would leave a NaN sse and forecast.
      {"errors past the float range", [] { return ses_best_alpha(floats({1.7e308, -1.7e308, 1.7e308, 0}), floats({1, 0.5})); },
       refused("the values are too large for this computation in double precision: rescale the series")},
      // A start near the floor of the range keeps the run off the series'
      // unit: its squares, past the float range in the series' own, are
      // taken in the unit still.
      {"squares past the range, a start near the floor",
       [] { return simple_exponential_smoothing(floats({3.1e200, 3.2e200, 3.05e200}), f(0.3), f(1.37e-200)); },
       refused("the values are too large for this computation in double precision: rescale the series")},
  });
}

// ---- Holt's linear and damped trend, Holt update ----

TEST(HoltTrend, WorkedExamplesThroughTheFront) {
  const std::string linear = "Holt's linear trend method";
  const std::string damped = "Damped-trend Holt method";
  const std::string update = "One update of Holt's method";
  const std::string x6 = R"("x": "10, 12, 15, 16, 19, 21", "alpha": "0.5", "beta": "0.3")";
  const std::string linear6 =
      "forecast=22.653285906249998 level=20.6553396875 trend=1.9979462187499992 sse=7.492761855456635";
  run({
      {"holt_linear_trend", x6, linear6},
      // phi = 1 is exactly the linear method.
      {"holt_damped_trend", x6 + R"(, "phi": "1")", linear6},
      {"holt_damped_trend", x6 + R"(, "phi": "0.9")",
       "forecast=21.664851431058 level=20.19273160951156 trend=1.635688690607156 sse=13.016947586639187"},
      {"holt_linear_trend", R"("x": "30, 33, 35, 39", "alpha": "0.6", "beta": "0.1", "l0": "29", "b0": "2")",
       "forecast=40.27685136 level=38.153161600000004 trend=2.1236897600000004 sse=5.998578833215989"},
      {"holt_damped_trend",
       R"("x": "100, 104, 109, 111, 118, 121, 127", "alpha": "0.4", "beta": "0.2", "phi": "0.85", "h": "5")",
       "forecast=130.88834377629232 level=122.92105299961437 trend=2.5274239024653475 sse=123.25228403918166"},
      // The defaults make the first error -phi * (x_2 - x_1): sse = (0.8 * 4)^2 + 4^2 here.
      {"holt_damped_trend", R"("x": "1, 5", "alpha": "1", "beta": "1", "phi": "0.8")",
       "forecast=8.2 level=5.0 trend=4.0 sse=26.240000000000002"},
      // An explicit l0 = 0 starts from 0.
      {"holt_linear_trend", R"("x": "1, 5", "alpha": "1", "beta": "1", "l0": "0")",
       "forecast=9.0 level=5.0 trend=4.0 sse=18.0"},
      {"holt_linear_trend", R"("x": "1, 5", "alpha": "0.5", "beta": "0.5", "h": "1000")",
       "forecast=2755.5 level=5.5 trend=2.75 sse=17.0"},
      {"holt_linear_trend", R"("x": "1, 5", "alpha": "0.5", "beta": "0.5", "h": "3.0")",
       "forecast=13.75 level=5.5 trend=2.75 sse=17.0"},
      {"holt_linear_trend", R"("x": "1, 5", "alpha": "0.5", "beta": "0.5", "h": "1001")",
       invalid(linear, "the horizon h must be at most 1000")},
      {"holt_linear_trend", R"("x": "1, 5", "alpha": "0", "beta": "0.5")",
       invalid(linear, "alpha must lie in (0, 1]")},
      {"holt_damped_trend", R"("x": "1, 5", "alpha": "0.5", "beta": "-1", "phi": "0.5")",
       invalid(damped, "beta must lie in (0, 1]")},
      {"holt_damped_trend", R"("x": "1, 5", "alpha": "0.5", "beta": "0.5", "phi": "1.33")",
       invalid(damped, "the damping parameter phi must lie in (0, 1]")},
      {"holt_update", R"("l": "50", "b": "2", "y": "55", "alpha": "0.3", "beta": "0.1")",
       "level=52.9 trend=2.09 forecast=54.989999999999995"},
      {"holt_update", R"("l": "120.5", "b": "-1.5", "y": "116", "alpha": "0.5", "beta": "0.2", "h": "3")",
       "level=117.5 trend=-1.8000000000000003 forecast=112.1"},
      {"holt_update", R"("l": "50", "b": "2", "y": "55", "alpha": "1.5", "beta": "0.1")",
       invalid(update, "alpha must lie in (0, 1]")},
      {"holt_update", R"("l": "50", "b": "2", "y": "55", "alpha": "0.3", "beta": "0.1", "h": "1001")",
       invalid(update, "the horizon h must be at most 1000")},
  });
}

TEST(HoltTrend, RefusalsInTheirOrder) {
  const PyValue x = floats({1, 5});
  const PyValue t = make_bool(true);
  run({
      // The series is checked before anything else, whatever the rest is.
      {"one value", [&] { return holt_linear_trend(floats({5}), t, t, t, t, f(0.5)); },
       refused("the series needs at least 2 values")},
      {"one value, damped", [&] { return holt_damped_trend(floats({5}), t, t, t, t, t, f(0.5)); },
       refused("the series needs at least 2 values")},
      {"bool alpha", [&] { return holt_linear_trend(x, t, f(0.5), none(), none(), i(1)); },
       refused("alpha must be a finite number")},
      {"bool beta", [&] { return holt_linear_trend(x, f(0.5), t, none(), none(), i(1)); },
       refused("beta must be a finite number")},
      {"bool l0", [&] { return holt_linear_trend(x, f(0.5), f(0.5), t, none(), i(1)); },
       refused("the initial level must be a finite number")},
      {"NaN b0", [&] { return holt_linear_trend(x, f(0.5), f(0.5), f(1), f(kNaN), i(1)); },
       refused("the initial trend must be a finite number")},
      {"h 0", [&] { return holt_linear_trend(x, f(0.5), f(0.5), none(), none(), i(0)); },
       refused("the horizon h must be at least 1")},
      {"h 2.5", [&] { return holt_linear_trend(x, f(0.5), f(0.5), none(), none(), f(2.5)); },
       refused("the horizon h must be a whole number")},
      // The horizon comes before the damping parameter.
      {"phi 1.33 and h 0", [&] { return holt_damped_trend(x, f(0.5), f(0.5), f(1.33), none(), none(), i(0)); },
       refused("the horizon h must be at least 1")},
      {"bool phi", [&] { return holt_damped_trend(x, f(0.5), f(0.5), t, none(), none(), i(1)); },
       refused("the damping parameter phi must be a finite number")},
      {"bool l", [&] { return holt_update(t, f(2), f(55), f(0.3), f(0.1), i(1)); },
       refused("the previous level must be a finite number")},
      {"bool b", [&] { return holt_update(f(50), t, f(55), f(0.3), f(0.1), i(1)); },
       refused("the previous trend must be a finite number")},
      {"infinite y", [&] { return holt_update(f(50), f(2), f(kInf), f(0.3), f(0.1), i(1)); },
       refused("the new observation must be a finite number")},
      {"update h 0", [&] { return holt_update(f(50), f(2), f(55), f(0.3), f(0.1), i(0)); },
       refused("the horizon h must be at least 1")},
  });
}

// A series rising by half each step, then flat. Early on the plain state is
// trusted with bits to spare and goes on alone; at the end its trend, decayed
// far below the level's last place, is not, and the carried run runs afresh
// from the start. A carried run stopped where the plain one went on alone, or
// the plain bits, would be far off. The exact values follow the recursion in
// rational arithmetic on the same doubles.
TEST(HoltTrend, AStateTrustedEarlyButNotAtTheEndIsRunAgainCarried) {
  struct Case {
    const char* what;
    std::size_t rising, length;
    double forecast, level, trend, sse;
  };
  const Case cases[] = {
      {"untrusted only at the end", 1200, 1500, 135962645957.66818, 135962645957.66818, -5.509173432001199e-36,
       7.15725245088841e+21},
      {"given up at a later check", 1100, 2200, 3.344211239792846e-07, 3.344211239792846e-07,
       7.818354093036485e-174, 4.3300660873976735e-14},
  };
  for (const Case& c : cases) {
    std::vector<double> x{1e-200};
    while (x.size() < c.rising) x.push_back(x.back() * 1.5);
    x.resize(c.length, x.back());
    const PyResult r = holt_linear_trend(floats(x), f(0.5), f(0.3), none(), none(), i(1));
    ASSERT_TRUE(r) << c.what << ": " << r.error().debug_text();
    const std::pair<const char*, double> expected[] = {
        {"forecast", c.forecast}, {"level", c.level}, {"trend", c.trend}, {"sse", c.sse}};
    for (const auto& [name, exact] : expected)
      EXPECT_NEAR(py_getitem(*r, make_str(name))->as_float(), exact, 1e-12 * std::fabs(exact)) << c.what << " " << name;
  }
}

// Each rung of the ladder on requests it must answer
// (tools/golden_smoothing.py): the rung the row names, so that a change that
// sends a request another way shows, and every output within a relative
// 1e-12 of its exact value itself, however far below the series' scale
// (with alpha 1 the level is the last value: a run that kept only the digits
// of the series' scale answered 0.0 for 1.1e-307, and a unit that scaled
// 1e-300 beside 1e150 below the range, 0.0 for 1e-300; a trend trusted on
// the data's last place had answered 0.0 for 0.134), below the normal range
// within a spacing of it.
TEST(SmoothingRuns, EachRunAnswersItsRowsWithTheExactValues) {
  const std::vector<Json> rows = golden_rows("smoothing/holt_routes.jsonl");
  ASSERT_GT(rows.size(), 0u) << "missing golden file";
  const auto route_name = [](Route route) {
    return route == Route::kPlain ? "plain" : route == Route::kPair ? "pair" : "wide";
  };
  for (const Json& row : rows) {
    const std::string what = row.find("what")->as_string();
    const Json& inputs = *row.find("inputs");
    const auto given = [&](const char* name) { return inputs.find(name); };
    const auto number = [&](const char* name, double otherwise) {
      return given(name) ? *given(name)->number_as_double() : otherwise;
    };
    const auto optional = [&](const char* name) { return given(name) ? f(number(name, 0.0)) : none(); };
    const std::int64_t h = static_cast<std::int64_t>(number("h", 1.0));
    std::vector<std::pair<std::string, double>> outputs;
    Route route{};
    std::vector<double> x;
    if (given("x"))
      for (const Json& v : given("x")->items()) x.push_back(*v.number_as_double());
    if (row.find("key")->as_string() == "simple_exponential_smoothing") {
      const auto answer = simple_smoothing_answer(floats(x), f(number("alpha", 0.0)), optional("l0"));
      ASSERT_TRUE(answer) << what << ": " << answer.error().debug_text();
      outputs = {{"forecast", answer->forecast}, {"sse", answer->sse}};
      route = answer->route;
    } else if (row.find("key")->as_string() == "holt_update") {
      const auto answer = holt_update_answer(number("l", 0.0), number("b", 0.0), number("y", 0.0),
                                             number("alpha", 0.0), number("beta", 0.0), h);
      ASSERT_TRUE(answer) << what << ": " << answer.error().debug_text();
      outputs = {{"level", answer->level}, {"trend", answer->trend}, {"forecast", answer->forecast}};
      route = answer->route;
    } else {
      const auto in = holt_inputs(floats(x), f(number("alpha", 0.0)), f(number("beta", 0.0)), optional("l0"),
                                  optional("b0"), i(h));
      ASSERT_TRUE(in) << what << ": " << in.error().debug_text();
      const auto answer = holt_answer(*in, f(number("phi", 1.0)));
      ASSERT_TRUE(answer) << what << ": " << answer.error().debug_text();
      outputs = {{"forecast", answer->forecast}, {"level", answer->level}, {"trend", answer->trend},
                 {"sse", answer->sse}};
      route = answer->route;
    }
    EXPECT_STREQ(route_name(route), row.find("route")->as_string().c_str()) << what;
    for (const JsonMember& exact : row.find("exact")->members()) {
      const auto output = std::ranges::find(outputs, exact.key, &std::pair<std::string, double>::first);
      ASSERT_NE(output, outputs.end()) << what << " " << exact.key;
      const double want = *exact.value.number_as_double();
      EXPECT_TRUE(within(output->second, want, std::max(std::fabs(want), kSubnormalSpacing * 1e12)))
          << what << " " << exact.key << ": " << output->second << " for " << want;
    }
  }
}

// ---- Holt-Winters ----

constexpr char kSeasonal12[] =
    R"("x": "30, 21, 29, 31, 40, 30, 39, 41, 50, 39, 48, 51", "m": "4", "alpha": "0.5", "beta": "0.3", "gamma": "0.2")";
constexpr char kSeasonalB[] =
    R"("x": "12, 18, 25, 15, 14, 20, 28, 17, 16, 23, 31, 19", "m": "4", "alpha": "0.3", "beta": "0.1", "gamma": "0.4")";

TEST(HoltWinters, WorkedExamplesThroughTheFront) {
  const std::string additive = "Holt-Winters additive method";
  const std::string multiplicative = "Holt-Winters multiplicative method";
  const std::string b = std::string(kSeasonalB);
  const std::string two_seasons = R"("m": "2", "alpha": "0.5", "beta": "0.5", "gamma": "0.5")";
  run({
      {"holt_winters_additive", kSeasonal12,
       "forecast=56.158830455392 level=49.59834898572623 trend=2.0483820865402778 sse=146.55342793396275"},
      {"holt_winters_multiplicative", kSeasonal12,
       "forecast=58.65652262458018 level=49.64619786477735 trend=1.8509796874841002 sse=219.27011746188077"},
      {"holt_winters_additive", b + R"(, "h": "4")",
       "forecast=21.38710550629047 level=23.095465275777535 trend=0.5193365951472549 sse=10.13814644754396"},
      // h = 5 wraps round to the component of h = 1: four trends above it.
      {"holt_winters_additive", b + R"(, "h": "5")",
       "forecast=20.420876576597596 level=23.095465275777535 trend=0.5193365951472549 sse=10.13814644754396"},
      {"holt_winters_additive", b + R"(, "h": "1")",
       "forecast=18.343530196008576 level=23.095465275777535 trend=0.5193365951472549 sse=10.13814644754396"},
      {"holt_winters_multiplicative", b + R"(, "h": "4")",
       "forecast=20.78921148953499 level=23.185819492113986 trend=0.5202992987020507 sse=9.279067149812779"},
      // Exactly two seasons; the additive form takes zero and negative values.
      {"holt_winters_additive", R"("x": "0, -2, 3, -1", )" + two_seasons,
       "forecast=3.81640625 level=1.4765625 trend=0.62109375 sse=11.404541015625"},
      {"holt_winters_multiplicative", R"("x": "0, 2, 3, 1", )" + two_seasons,
       invalid(multiplicative, "the series must contain positive values only")},
      {"holt_winters_additive",
       R"("x": "1, 2, 3, 4, 5, 6, 7", "m": "4", "alpha": "0.5", "beta": "0.5", "gamma": "0.5")",
       invalid(additive, "the series (two full seasons) needs at least 8 values")},
      {"holt_winters_additive", R"("x": "1, 2, 3, 4", "m": "53", "alpha": "0.5", "beta": "0.5", "gamma": "0.5")",
       invalid(additive, "the season length m must be at most 52")},
      {"holt_winters_additive", R"("x": "1, 2, 3, 4", "m": "2", "alpha": "0.5", "beta": "0.5", "gamma": "1.1")",
       invalid(additive, "gamma must lie in (0, 1]")},
      {"holt_winters_additive", std::string(kSeasonal12) + R"(, "h": "1001")",
       invalid(additive, "the horizon h must be at most 1000")},
      // A zero level plus trend in the multiplicative recursion divides by 0.
      {"holt_winters_multiplicative", R"("x": "2, 1, 1, 2", "m": "2", "alpha": "1", "beta": "1", "gamma": "1")",
       invalid(multiplicative, kMultiplicativeOutOfRange)},
  });
}

TEST(HoltWinters, RefusalsInTheirOrderAndTheFlag) {
  const PyValue x8 = floats({1, 2, 3, 4, 5, 6, 7, 8});
  const PyValue half = f(0.5);
  const PyValue t = make_bool(true);
  const PyValue additive = make_bool(false);
  run({
      {"m 1", [&] { return holt_winters(x8, i(1), half, half, half, i(1), additive); },
       refused("the season length m must be at least 2")},
      {"m 2.5", [&] { return holt_winters(x8, f(2.5), half, half, half, i(1), additive); },
       refused("the season length m must be a whole number")},
      {"m before the series length",
       [&] { return holt_winters(floats({1, 2, 3}), i(1), half, half, half, i(1), additive); },
       refused("the season length m must be at least 2")},
      {"bool alpha", [&] { return holt_winters(x8, i(2), t, half, half, i(1), additive); },
       refused("alpha must be a finite number")},
      {"beta 0", [&] { return holt_winters(x8, i(2), half, f(0), half, i(1), additive); },
       refused("beta must lie in (0, 1]")},
      {"h 0", [&] { return holt_winters(x8, i(2), half, half, half, i(0), additive); },
       refused("the horizon h must be at least 1")},
      // The positivity of the series is checked last.
      {"h before positivity", [&] { return holt_winters(floats({1, 2, -3, 4}), i(2), half, half, half, i(0), t); },
       refused("the horizon h must be at least 1")},
      {"positivity", [&] { return holt_winters(floats({1, 2, -3, 4}), i(2), half, half, half, i(1), t); },
       refused("the series must contain positive values only")},
      {"zero level plus trend", [&] { return holt_winters(floats({2, 1, 1, 2}), i(2), f(1), f(1), f(1), i(1), t); },
       refused(kMultiplicativeOutOfRange)},
      {"seasons 600 decades apart",
       [&] { return holt_winters(floats({1e-300, 1e300, 1e-300, 1e300, 1e-300, 1e300}), i(2), half, half, half, i(1), t); },
       refused(kMultiplicativeOutOfRange)},
      // The flag alone picks the form.
      {"additive flag", [&] { return holt_winters(floats({4, 2, 6, 4}), i(2), half, half, half, i(1), additive); },
       "forecast=7.62890625 level=5.6015625 trend=0.80859375 sse=4.631103515625"},
      {"multiplicative flag", [&] { return holt_winters(floats({4, 2, 6, 4}), i(2), half, half, half, i(1), t); },
       "forecast=9.663666521606984 level=6.172375307881773 trend=1.1386430110837438 sse=5.022126997628096"},
  });
}

// ---- smoothing update and exponential moving average ----

TEST(SmoothingUpdates, WorkedExamplesThroughTheFront) {
  run({
      {"exponential_smoothing_update", R"("F": "100", "A": "110", "alpha": "0.2")", "forecast=102.0 error=10.0"},
      {"exponential_smoothing_update", R"("F": "48.5", "A": "45", "alpha": "0.6")", "forecast=46.4 error=-3.5"},
      // Two units in the last place below 0.1.
      {"exponential_smoothing_update", R"("F": "0.7", "A": "0.1", "alpha": "1")",
       "forecast=0.09999999999999998 error=-0.6"},
      {"exponential_smoothing_update", R"("F": "3.25", "A": "3.25", "alpha": "0.4")", "forecast=3.25 error=0.0"},
      // alpha within 1e-12 of 1 beside an A far below F: F + alpha (A - F)
      // cancels, and the plain forecast kept four digits (-9.99911264898401e-12).
      {"exponential_smoothing_update", R"("F": "-10", "A": "1.37e-200", "alpha": "0.999999999999")",
       "forecast=-9.999778782798785e-12 error=10.0"},
      {"exponential_smoothing_update", R"("F": "1", "A": "2", "alpha": "1.01")",
       invalid("Exponential smoothing update", "alpha must lie in (0, 1]")},
      {"exponential_moving_average", R"("x": "10, 12, 14, 13, 15", "k": "3")",
       "ema=[10.0,11.0,12.5,12.75,13.875] last=13.875 alpha=0.5"},
      {"exponential_moving_average", R"("x": "100, 102, 101, 105, 107, 106", "k": "5")",
       "ema=[100.0,100.66666666666667,100.7777777777778,102.1851851851852,103.79012345679016,104.52674897119344] "
       "last=104.52674897119344 alpha=0.3333333333333333"},
      {"exponential_moving_average", R"("x": "3, 1.5, 8", "k": "1")", "ema=[3.0,1.5,8.0] last=8.0 alpha=1.0"},
  });
}

TEST(SmoothingUpdates, RefusalsAndEdgesOfTheBodies) {
  run({
      {"int F and A become floats", [] { return exponential_smoothing_update(i(100), i(110), f(0.2)); },
       "forecast=102.0 error=10.0"},
      {"bool F", [] { return exponential_smoothing_update(make_bool(true), f(1), f(0.5)); },
       refused("the previous forecast must be a finite number")},
      {"NaN A", [] { return exponential_smoothing_update(f(1), f(kNaN), f(0.5)); },
       refused("the actual value must be a finite number")},
      {"bool alpha", [] { return exponential_smoothing_update(f(1), f(2), make_bool(true)); },
       refused("alpha must be a finite number")},
      {"k 2.0 is the int 2", [] { return exponential_moving_average(floats({3, 6}), f(2.0)); },
       "ema=[3.0, 5.0] last=5.0 alpha=0.6666666666666666"},
      {"k 2.5", [] { return exponential_moving_average(floats({3, 6}), f(2.5)); },
       refused("the span k must be a whole number")},
      {"k 0", [] { return exponential_moving_average(floats({3, 6}), i(0)); },
       refused("the span k must be at least 1")},
      {"bad item before k", [] { return exponential_moving_average(floats({3, kInf}), i(0)); },
       refused("the series must contain finite numbers only")},
      {"one value", [] { return exponential_moving_average(floats({4.5}), i(7)); },
       "ema=[4.5] last=4.5 alpha=0.25"},
      {"empty series", [] { return exponential_moving_average(floats({}), i(3)); }, index_error().debug_text()},
  });
}

// ---- work-budget steps ----

// Every +, -, *, / and <, <= of a body and its checks counts one step, the
// power and % none: a missing or an extra operation shows here.
TEST(SmoothingBudget, StepsPerBody) {
  const PyValue half = f(0.5);
  struct Steps {
    const char* what;
    std::function<PyResult()> run;
    std::uint64_t steps;
  };
  const std::vector<Steps> cases = {
      // length 1 + alpha 2, then 5 per observation
      {"simple smoothing of 5", [&] { return simple_exponential_smoothing(floats({1, 3, 2, 5, 4}), half, none()); },
       3 + 5 * 5},
      // length 1, then per candidate a smoothing of 3 + 5 * 4, and one < from the second on
      {"best of 2 on 4", [&] { return ses_best_alpha(floats({1, 3, 2, 5}), floats({0.5, 0.2})); }, 1 + 23 + 23 + 1},
      // checks 8 (length, alpha, beta, the default trend, h), 14 per observation, forecast 2
      {"Holt linear on 4", [&] { return holt_linear_trend(floats({1, 3, 2, 5}), half, half, none(), none(), i(1)); },
       8 + 14 * 4 + 2},
      {"Holt damped on 4",
       [&] { return holt_damped_trend(floats({1, 3, 2, 5}), half, half, half, none(), none(), i(3)); },
       8 + 2 + 14 * 4 + 2},
      // checks 6, then l + b, two blends, L - l, h * T and the sum
      {"Holt update", [&] { return holt_update(f(50), f(2), f(55), half, half, i(2)); }, 6 + 1 + 4 + 1 + 4 + 2},
      // checks 12 (m 2, 2m, length, three constants 6, h 2), start 7 (2m, two means, rise, slope, m
      // components), 19 per observation, forecast 5
      {"Holt-Winters additive on 8",
       [&] { return holt_winters(floats({1, 3, 2, 5, 4, 6, 5, 8}), i(2), half, half, half, i(1), make_bool(false)); },
       12 + 7 + 19 * 8 + 5},
      // and one <= per observation for the positivity
      {"Holt-Winters multiplicative on 8",
       [&] { return holt_winters(floats({1, 3, 2, 5, 4, 6, 5, 8}), i(2), half, half, half, i(1), make_bool(true)); },
       12 + 8 + 7 + 19 * 8 + 5},
      {"smoothing update", [&] { return exponential_smoothing_update(f(1), f(2), half); }, 2 + 4},
      // k >= 1, k + 1, 2.0 / (k + 1), then a blend of 4 per observation after the first
      {"moving average of 5", [&] { return exponential_moving_average(floats({1, 3, 2, 5, 4}), i(3)); }, 3 + 4 * 4},
  };
  for (const Steps& c : cases) {
    const std::uint64_t before = budget_counter();
    const PyResult r = c.run();
    EXPECT_TRUE(r.has_value()) << c.what;
    EXPECT_EQ(budget_counter() - before, c.steps) << c.what;
  }
}

TEST(SmoothingBudget, ARefusedSquareAfterItsStepsUnlessTheLimitCameFirst) {
  // Each recursion squares an error too large for a double after the steps
  // given and refuses (a start trend far beyond the series); one step fewer allowed and the work limit is the error.
  const PyValue half = f(0.5);
  struct Failing {
    const char* what;
    std::function<PyResult()> run;
    std::uint64_t steps;
  };
  const std::vector<Failing> cases = {
      // checks 7 (the start trend given, not computed), the first value's
      // forecast and error 3
      {"Holt linear", [&] { return holt_linear_trend(floats({0, 1}), half, half, f(0), f(1e200), i(1)); }, 7 + 3},
      // Run in the series' unit, where nothing overflows: checks 12, start 7,
      // five values 19 each and the forecast 5, then the sum of squares is
      // refused in the series' own unit.
      {"Holt-Winters additive",
       [&] { return holt_winters(floats({0, 0, 0, 0, 1e300}), i(2), half, half, half, i(1), make_bool(false)); },
       12 + 7 + 19 * 5 + 5},
  };
  for (const Failing& c : cases) {
    for (const std::uint64_t allowed : {c.steps - 1, c.steps}) {
      set_budget_limit(budget_counter() + allowed);
      const PyResult r = c.run();
      clear_budget_limit();
      clear_budget_flag();
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().kind, allowed < c.steps ? ErrorKind::Unsupported : ErrorKind::Value)
          << c.what << " " << r.error().debug_text();
    }
  }
}

// ---- the pack's documented questions ----

TEST(SmoothingForms, DocumentedQuestionsSolveWithThePartsValues) {
  // Outputs of each documented question of these procedures, by question;
  // the variants the pack lists beside each are solved too.
  const std::vector<std::pair<std::string_view, std::string>> expected = {
      {"Compute the exponential moving average of [10, 12, 14, 13, 15] with span 3.",
       "ema=[10.0,11.0,12.5,12.75,13.875] last=13.875 alpha=0.5"},
      {"Find the 5-period exponential moving average of [100, 102, 101, 105, 107, 106].",
       "ema=[100.0,100.66666666666667,100.7777777777778,102.1851851851852,103.79012345679016,104.52674897119344] "
       "last=104.52674897119344 alpha=0.3333333333333333"},
      {"The previous forecast was 100 and the actual value was 110. With alpha = 0.2, what is the new exponential "
       "smoothing forecast?",
       "forecast=102.0 error=10.0"},
      {"Update an exponential smoothing forecast of 48.5 with the actual value 45 and alpha = 0.6.",
       "forecast=46.4 error=-3.5"},
      {"Forecast 5 periods ahead with the damped-trend Holt method for [100, 104, 109, 111, 118, 121, 127] with "
       "alpha = 0.4, beta = 0.2 and phi = 0.85.",
       "forecast=130.88834377629232 level=122.92105299961437 trend=2.5274239024653475 sse=123.25228403918166"},
      {"Apply the damped-trend Holt method with alpha = 0.5, beta = 0.3 and phi = 0.9 to [10, 12, 15, 16, 19, 21].",
       "forecast=21.664851431058 level=20.19273160951156 trend=1.635688690607156 sse=13.016947586639187"},
      {"Apply Holt's linear trend method with alpha = 0.5 and beta = 0.3 to [10, 12, 15, 16, 19, 21] and forecast "
       "the next period.",
       "forecast=22.653285906249998 level=20.6553396875 trend=1.9979462187499992 sse=7.492761855456635"},
      // The worked example with h = 3: level + 3 * trend.
      {"Forecast 3 periods ahead with Holt's linear trend method for [30, 33, 35, 39] with alpha = 0.6, beta = 0.1, "
       "initial level 29 and initial trend 2.",
       "forecast=44.524230880000005 level=38.153161600000004 trend=2.1236897600000004 sse=5.998578833215989"},
      {"Update Holt's method with previous level 50, previous trend 2, new observation 55, alpha = 0.3 and beta = 0.1.",
       "level=52.9 trend=2.09 forecast=54.989999999999995"},
      {"Holt's method has level 120.5 and trend -1.5; the new observation is 116. With alpha = 0.5 and beta = 0.2, "
       "update the level and trend and forecast 3 periods ahead.",
       "level=117.5 trend=-1.8000000000000003 forecast=112.1"},
      {"Forecast the next period with the Holt-Winters additive method for [30, 21, 29, 31, 40, 30, 39, 41, 50, 39, "
       "48, 51] with season length 4, alpha = 0.5, beta = 0.3 and gamma = 0.2.",
       "forecast=56.158830455392 level=49.59834898572623 trend=2.0483820865402778 sse=146.55342793396275"},
      {"Forecast 5 periods ahead with the Holt-Winters additive method for [12, 18, 25, 15, 14, 20, 28, 17, 16, 23, "
       "31, 19] with season length 4, alpha = 0.3, beta = 0.1 and gamma = 0.4.",
       "forecast=20.420876576597596 level=23.095465275777535 trend=0.5193365951472549 sse=10.13814644754396"},
      {"Forecast the next period with the Holt-Winters multiplicative method for [30, 21, 29, 31, 40, 30, 39, 41, 50, "
       "39, 48, 51] with season length 4, alpha = 0.5, beta = 0.3 and gamma = 0.2.",
       "forecast=58.65652262458018 level=49.64619786477735 trend=1.8509796874841002 sse=219.27011746188077"},
      {"Forecast 5 periods ahead with the Holt-Winters multiplicative method for [12, 18, 25, 15, 14, 20, 28, 17, 16, "
       "23, 31, 19] with season length 4, alpha = 0.3, beta = 0.1 and gamma = 0.4.",
       "forecast=18.686174588969703 level=23.185819492113986 trend=0.5202992987020507 sse=9.279067149812779"},
      {"Which of the smoothing constants [0.1, 0.3, 0.5] gives the smallest squared error for simple exponential "
       "smoothing of [20, 22, 21, 24, 23, 26]?",
       "alpha=0.5 sse=23.8125 forecast=24.375"},
      {"Find the best alpha among [0.2, 0.8] for exponential smoothing of [5, 9, 4, 8, 6, 7, 5].",
       "alpha=0.2 sse=28.2413942784 forecast=5.935423999999999"},
      {"Apply simple exponential smoothing with alpha = 0.3 to [20, 22, 21, 24, 23] and forecast the next value.",
       "forecast=22.0928 sse=16.598015999999983"},
      {"Smooth the series [50, 52, 49, 55, 53, 56] by simple exponential smoothing with alpha = 0.5 and initial "
       "level 51.",
       "forecast=54.390625 sse=42.6298828125"},
  };
  const std::set<std::string> keys = {
      "simple_exponential_smoothing", "ses_best_alpha", "holt_linear_trend",
      "holt_damped_trend", "holt_update", "holt_winters_additive",
      "holt_winters_multiplicative", "exponential_smoothing_update", "exponential_moving_average"};
  std::size_t seen = 0;
  for (const Json* form : documented_forms(keys)) {
    const std::string question = form->find("q")->as_string();
    const auto it = std::ranges::find(expected, question, [](const auto& e) { return e.first; });
    ASSERT_NE(it, expected.end()) << "no expected outputs for: " << question;
    EXPECT_EQ(form->find("outcome")->as_string(), kSolved) << question;
    const SolveResult answer = answer_of(form->find("key")->as_string(), *form->find("inputs"));
    EXPECT_EQ(answer_text(answer, AnswerText::Named), it->second) << question;
    expect_variants_solved(*form);
    ++seen;
  }
  EXPECT_EQ(seen, expected.size());
}

// ---- statsmodels ----

// statsmodels' fixed-parameter fits with the procedures' own initial state
// (tools/golden_smoothing.py): every output within a relative 1e-12.
TEST(SmoothingStatsmodels, AgreeWithinARelative1e12) {
  const std::vector<Json> rows = golden_rows("smoothing/statsmodels.jsonl");
  ASSERT_GT(rows.size(), 0u) << "missing golden file";
  for (const Json& c : rows) expect_outputs_close(c);
}


// ---- in any unit and on any level ----

// The smoothers on a real series in units from 1e-300 to 1e300 and a small
// integer series on levels of 1e12 and 2^52: the same best alpha, sums of
// squares times the unit squared, trends times the unit, levels and
// forecasts moved with the series, as on the series itself (a series times
// 1e-300 once had every candidate's sum of squares underflow to 0 and took
// the first).
TEST(SmoothingInAnyUnit, AnswersMoveOnlyWithTheSeries) {
  const std::vector<Output> smoothed{{"forecast", kOnLevel}, {"sse", 2}};
  const std::vector<Output> holt{{"forecast", kOnLevel}, {"level", kOnLevel}, {"trend", 1}, {"sse", 2}};
  const std::vector<Output> update{{"level", kOnLevel}, {"trend", 1}, {"forecast", kOnLevel}};
  const PyValue alphas = floats({0.1, 0.3, 0.5, 0.7, 0.9});
  const Refusal with_initial_values{.rescale = "the series and the initial values"};
  for (const auto& [x, rewritings, spread] :
       {std::tuple{kRealGdp60, kUnits, 50.0}, std::tuple{kSmallSteps, kLevels, 1.0}}) {
    const auto series = [&](const Rewriting& w) { return floats(w.of(x)); };
    expect_moves_with_series("simple", [&](const Rewriting& w) {
      return simple_exponential_smoothing(series(w), f(0.3), none());
    }, smoothed, rewritings);
    expect_moves_with_series("simple from l0", [&](const Rewriting& w) {
      return simple_exponential_smoothing(series(w), f(0.3), f(w.value(x[0] + 2.0 * spread, kOnLevel)));
    }, smoothed, rewritings);
    expect_moves_with_series("best alpha", [&](const Rewriting& w) {
      return ses_best_alpha(series(w), alphas);
    }, smoothed, rewritings);
    expect_moves_with_series("Holt", [&](const Rewriting& w) {
      return holt_linear_trend(series(w), f(0.5), f(0.3), none(), none(), i(1));
    }, holt, rewritings, with_initial_values);
    expect_moves_with_series("damped Holt", [&](const Rewriting& w) {
      return holt_damped_trend(series(w), f(0.3), f(0.2), f(0.9), f(w.value(x[0], kOnLevel)), f(w.value(spread, 1)),
                               i(4));
    }, holt, rewritings, with_initial_values);
    expect_moves_with_series("Holt update", [&](const Rewriting& w) {
      return holt_update(f(w.value(x[10], kOnLevel)), f(w.value(spread, 1)), f(w.value(x[11], kOnLevel)), f(0.3),
                         f(0.2), i(3));
    }, update, rewritings);
  }
}


// A start trend of 1e-10 beside a series near 1e-297 would pass the float
// range in the series' power-of-two unit; the recursion keeps the series'
// own unit and its squared errors (near 1e-20 each) are held.
TEST(SmoothingInAnyUnit, AStartTrendFarBeyondATinySeriesKeepsItsUnit) {
  const PyResult r = holt_linear_trend(floats(Rewriting{1e-300}.of(kRealGdp60)), f(0.5), f(0.3), none(), f(1e-10), i(1));
  ASSERT_TRUE(r) << shown(r);
  const double sse = dict_pairs(*r)[3].second.as_float();
  EXPECT_GT(sse, 1e-20);
  EXPECT_LT(sse, 1e-17);
}

}  // namespace
}  // namespace time_series

// ---- Holt-Winters in the series' frame ----

namespace time_series {
namespace {

using namespace testing;

// The additive fit keeps its digits at any level and in any unit, the
// multiplicative one in any unit (both at 1e300 only to an sse past the range).
TEST(HoltWintersFrame, FitsMoveWithTheSeries) {
  const auto fit = [](bool multiplicative) {
    return body_on("holt_winters_" + std::string(multiplicative ? "multiplicative" : "additive"), kSmallSeasons,
                   {i(3), f(0.4), f(0.2), f(0.3), i(2), make_bool(multiplicative)});
  };
  const std::vector<Output> outputs = {{"forecast", kOnLevel}, {"level", kOnLevel}, {"trend", 1}, {"sse", 2}};
  const std::vector<Rewriting> in_units = units({1e-300, 1e-6, 1e12, 1e150});
  expect_moves_with_series("additive", fit(false), outputs, followed_by(in_units, kLevels));
  expect_moves_with_series("multiplicative", fit(true), outputs, in_units);
  EXPECT_EQ(shown(holt_winters(floats({12e300, 15e300, 14e300, 18e300, 20e300, 19e300}), i(3), f(0.4), f(0.2),
                               f(0.3), i(2), make_bool(true))),
            refused("the values are too large for this computation in double precision: rescale the series"));
}

}  // namespace
}  // namespace time_series
