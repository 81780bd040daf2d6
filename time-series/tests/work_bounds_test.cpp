// The bounds on time and memory: each procedure whose work grows faster than
// its input refuses, before it computes, an input just past its bound, with a
// sentence that names the input, its size and the largest size accepted.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "procedure_test_support.h"
#include "procedures/memory_bound.h"
#include "py/budget.h"

namespace time_series::testing {
namespace {

// n values that are neither constant nor a straight line.
PyValue series(std::size_t n) {
  std::vector<double> values(n);
  for (std::size_t t = 0; t < n; ++t) values[t] = 0.5 * static_cast<double>(t % 97) + static_cast<double>(t % 13);
  return floats(std::move(values));
}

PyValue repeated(std::size_t n, double value) { return floats(std::vector<double>(n, value)); }

const KeyRow& row_of(std::string_view key) { return native_table().find(key)->row; }

TEST(WorkBounds, EachBoundRefusesJustPastIt) {
  const std::string minutes = ", as more would take more than about half a minute";
  const std::vector<BodyCase> cases = {
      {"sample_autocorrelation", {series(200'000), i(60'000)},
       "the lag k is 60000; with 200000 values in the series this computation accepts at most 58578" + minutes},
      // Past the caches a lag product takes some three times as long.
      {"sample_autocorrelation", {series(4'194'305), i(2'000)},
       "the lag k is 2000; with 4194305 values in the series this computation accepts at most 794" + minutes},
      {"bartlett_standard_error", {series(200'000), i(60'000)},
       "the lag k is 60000; with 200000 values in the series this computation accepts at most 58578" + minutes},
      {"ljung_box_test", {series(200'000), i(60'000), i(0), make_bool(true)},
       "the number of lags h is 60000; with 200000 values in the series this computation accepts at most 58578" +
           minutes},
      {"kpss_test", {series(200'000), i(60'000), make_str("c")},
       "the number of lags is 60000; with 200000 values in the series this computation accepts at most 58578" +
           minutes},
      {"cross_correlation_best_lag", {series(200'000), series(200'000), i(30'000)},
       "the largest lag K is 30000; with 200000 values in the series this computation accepts at most 26794" +
           minutes},
      {"sample_partial_autocorrelation", {series(60'000), i(27'000)},
       "the lag k is 27000; with 60000 values in the series this computation accepts at most 25985" + minutes},
      // The weighted windows take longest around n / 2, so the bound has two sides.
      {"linearly_weighted_moving_average", {series(300'000), i(100'000)},
       "the window k is 100000; with 300000 values in the series this computation accepts at most 38196 or at "
       "least 261805, as other windows would take more than about half a minute"},
      {"ses_best_alpha", {series(40'000), repeated(20'001, 0.5)},
       "the list of candidate alphas has 20001 values; with 40000 values in the series this computation accepts "
       "at most 20000" + minutes},
      {"ar_forecast", {series(10), repeated(800'001, 0.0), f(0.0), i(500)},
       "the list of coefficients has 800001 values; with a horizon of 500 this computation accepts at most "
       "800000" + minutes},
      {"arima_p10_forecast", {series(10), repeated(35'692, 0.0), i(500)},
       "the list of coefficients has 35692 values; with a horizon of 500 this computation accepts at most 35691" +
           minutes}
  };
  expect_refusals(cases);
}

TEST(WorkBounds, WhatFitsIsComputed) {
  // Within the bounds the lag, the window and the list are taken and computed.
  EXPECT_TRUE(call_body("linearly_weighted_moving_average", {series(300'000), i(299'990)}));
  EXPECT_TRUE(call_body("ar_forecast", {series(10), repeated(10, 0.0), f(0.0), i(500)}));
  const PyResult acf = call_body("sample_autocorrelation", {series(2'000), i(1'999)});
  EXPECT_TRUE(acf) << shown(acf);
}

// The local-level filter's log-likelihood past the float range whatever a
// run finds (its first term alone, v^2 / 2S for v = z - m0, twice past it)
// is refused before the multiprecision climb, whose work would otherwise
// speak first on a long series (at 128 bits it accepts 9165115 values);
// within twice the range the climb finds it so, in the same sentence; and
// within the range the filter answers.
TEST(WorkBounds, ALogLikelihoodPastTheFloatRangeIsRefusedBeforeTheClimb) {
  const std::string too_large =
      "the values are too large for this computation in double precision: rescale the measurements, the initial "
      "estimate and the variances";
  expect_refusals({{"kalman_filter_local_level", {repeated(9'200'000, 1.0), f(1), f(1), f(1.7e308), f(1)}, too_large},
                   {"kalman_filter_local_level", {repeated(1, 0.0), f(0), f(1), f(2e154), f(0)}, too_large}});
  const PyResult within = call_body("kalman_filter_local_level", {repeated(1, 0.0), f(0), f(1), f(1e154), f(0)});
  EXPECT_TRUE(within) << shown(within);
}

// A sum of squares past the float range whatever a run finds (residuals near
// 1e200) is refused before the smoothing's climb, whose work would otherwise
// speak first on a long series (at 4,096 bits Holt's accepts 3225806 values,
// simple smoothing's 6666666).
TEST(WorkBounds, ASumOfSquaresPastTheFloatRangeIsRefusedBeforeTheClimb) {
  // Blocks of 1,000 values near 1e200, then 1,000 near 1e-200.
  std::vector<double> values(6'700'000);
  for (std::size_t t = 0; t < values.size(); ++t)
    values[t] = ((t / 1000) % 2 == 0 ? 1e200 : 1e-200) * (1.0 + static_cast<double>(t % 97) / 97.0);
  const PyValue x = floats(std::move(values));
  const std::string too_large = "the values are too large for this computation in double precision: rescale the series";
  const std::string with_start = too_large + " and the initial values";
  expect_refusals({{"holt_linear_trend", {x, f(0.5), f(0.1), none(), none(), i(1)}, with_start},
                   {"holt_damped_trend", {x, f(0.5), f(0.1), f(0.9), none(), none(), i(1)}, with_start},
                   {"simple_exponential_smoothing", {x, f(0.5), none()}, too_large}});
}

// Each bound of EachBoundRefusesJustPastIt, taken: the largest lag, window or
// list accepted passes the bound and the computation starts. Computed to the
// end each takes 8 to 17 s (the bounds allow some 25 s for the answer and its
// self-check), so a work budget stops it once it is well under way.
TEST(WorkBounds, EachBoundItselfIsTaken) {
  const std::vector<std::pair<std::string_view, std::vector<PyValue>>> at_bounds = {
      {"sample_autocorrelation", {series(200'000), i(58'578)}},
      {"bartlett_standard_error", {series(200'000), i(58'578)}},
      {"ljung_box_test", {series(200'000), i(58'578), i(0), make_bool(true)}},
      {"kpss_test", {series(200'000), i(58'578), make_str("c")}},
      {"cross_correlation_best_lag", {series(200'000), series(200'000), i(26'794)}},
      {"sample_partial_autocorrelation", {series(60'000), i(25'985)}},
      {"linearly_weighted_moving_average", {series(300'000), i(38'196)}},
      {"linearly_weighted_moving_average", {series(300'000), i(261'805)}},
      {"ses_best_alpha", {series(40'000), repeated(20'000, 0.5)}},
      {"ar_forecast", {series(800'000), repeated(800'000, 0.0), f(0.0), i(500)}},
      {"arima_p10_forecast", {series(35'693), repeated(35'691, 0.0), i(500)}},
      {"linearly_weighted_moving_average", {series(199'999), i(100'000)}},
  };
  for (const auto& [key, args] : at_bounds) {
    set_budget_limit(budget_counter() + 20'000'000);
    const PyResult got = call_body(key, args);
    const bool stopped = take_budget_flag();
    clear_budget_limit();
    EXPECT_TRUE(got || stopped) << key << ": " << shown(got);
  }
}

// The sentence's verb agrees with the list's name.
TEST(WorkBounds, ABoundsSentenceAgreesWithItsName) {
  const std::string most =
      " 7 values; this computation accepts at most 6, as more would take more than about half a minute";
  EXPECT_EQ(check_time_bound("the measurements", 7, 6).error().message, "the measurements have" + most);
  EXPECT_EQ(check_time_bound("the series", 7, 6).error().message, "the series has" + most);
  EXPECT_EQ(check_time_bound("the list of candidate alphas", 7, 6).error().message,
            "the list of candidate alphas has" + most);
  EXPECT_EQ(check_memory_bound("x", 7, 6).error().message,
            "x has 7 values; this computation accepts at most 6, as more would need over 1 GB of memory");
}

// Every list input counts towards one memory bound, at what the procedure
// holds per value.
TEST(WorkBounds, ListInputsShareTheMemoryBound) {
  const auto vector = [](std::size_t n) { return NativeInput::vector(std::vector<double>(n, 1.0)); };
  NativeInputs inputs;
  inputs.emplace("y_train", vector(3));
  inputs.emplace("y", vector(7'000'000));
  inputs.emplace("f", vector(7'000'000));
  inputs.emplace("sp", NativeInput::integer(1));
  EXPECT_EQ(check_list_inputs(row_of("mean_absolute_scaled_error"), inputs).error().message,
            "the lists f, y and y_train have 14000003 values together; this computation accepts at most 13421772, as "
            "more would need over 1 GB of memory");
  inputs.at("y") = vector(6'421'769);
  EXPECT_TRUE(check_list_inputs(row_of("mean_absolute_scaled_error"), inputs));
  const NativeInputs one{{"x", vector(12'201'612)}};
  EXPECT_EQ(check_list_inputs(row_of("simple_moving_average"), one).error().message,
            "the series has 12201612 values; this computation accepts at most 10956549, as more would need over 1 "
            "GB of memory");
  EXPECT_EQ(check_list_inputs(row_of("ar_least_squares"), one).error().message,
            "the series has 12201612 values; this computation accepts at most 3121342, as more would need over 1 GB of "
            "memory");
}

// Where a setting changes what a procedure holds or works through for each
// list value (a season length, an order, lags and terms, a window), its count
// follows the request's setting; the example's settings keep their row's.
TEST(WorkBounds, ACountFollowsTheRequestsSettings) {
  const auto x = [](std::size_t n) { return NativeInput::vector(std::vector<double>(n, 1.0)); };
  const auto refusal = [](std::size_t n, std::size_t most, std::string_view because) {
    return "the series has " + std::to_string(n) + " values; this computation accepts at most " + std::to_string(most) +
           ", as more would " + std::string(because);
  };
  const std::string memory = "need over 1 GB of memory";
  const std::string time = "take more than about half a minute";
  const struct {
    std::string_view key;
    NativeInputs settings;
    std::size_t most;
    std::string because;
  } cases[] = {
      {"trend_seasonal_regression", {{"m", NativeInput::integer(4)}}, 2'497'074, memory},
      {"trend_seasonal_regression", {{"m", NativeInput::integer(2)}}, 2'497'074, memory},
      {"trend_seasonal_regression", {{"m", NativeInput::integer(52)}}, 605'265, memory},
      {"ar_least_squares", {{"p", NativeInput::integer(1)}}, 3'121'342, memory},
      {"ar_least_squares", {{"p", NativeInput::integer(3)}}, 2'684'354, memory},
      {"ar_least_squares", {{"p", NativeInput::number(10.0)}}, 1'801'580, memory},
      // An order the body refuses is charged as the nearest it takes.
      {"ar_least_squares", {{"p", NativeInput::integer(1'000'000)}}, 1'801'580, memory},
      {"augmented_dickey_fuller_test", {{"p", NativeInput::integer(2)}}, 5'835'553, memory},
      {"augmented_dickey_fuller_test",
       {{"p", NativeInput::integer(2)}, {"regression", NativeInput::text("ct")}}, 5'289'368, memory},
      {"augmented_dickey_fuller_test", {{"p", NativeInput::integer(12)}}, 2'870'967, memory},
      {"dickey_fuller_test", {}, 7'064'090, memory},
      {"dickey_fuller_test", {{"regression", NativeInput::text("ct")}}, 6'279'191, memory},
      {"kpss_test", {{"nlags", NativeInput::integer(5)}}, 13'421'772, memory},
      {"kpss_test", {{"nlags", NativeInput::integer(5)}, {"regression", NativeInput::text("ct")}}, 7'064'090, memory},
      {"differencing", {{"d", NativeInput::integer(1)}, {"D", NativeInput::integer(1)}}, 11'930'464, memory},
      {"differencing", {{"d", NativeInput::integer(2)}, {"D", NativeInput::integer(1)}}, 10'845'877, memory},
      {"linearly_weighted_moving_average", {{"k", NativeInput::integer(100'000)}}, 199'999, time},
      // Lags bound the time: the count is the longest series that takes them.
      {"kpss_test", {{"nlags", NativeInput::integer(10'000)}}, 1'005'000, time},
      {"kpss_test", {{"nlags", NativeInput::integer(100'000)}, {"regression", NativeInput::text("ct")}}, 150'000, time},
      {"ljung_box_test", {{"h", NativeInput::integer(10'000)}}, 1'005'000, time},
      {"box_pierce_test", {{"h", NativeInput::integer(100'000)}}, 150'000, time},
  };
  for (const auto& c : cases) {
    NativeInputs at = c.settings;
    at.emplace("x", x(c.most));
    EXPECT_TRUE(check_list_inputs(row_of(c.key), at)) << c.key << " at " << c.most;
    NativeInputs past = c.settings;
    past.emplace("x", x(c.most + 1));
    const auto refused = check_list_inputs(row_of(c.key), past);
    ASSERT_FALSE(refused) << c.key;
    EXPECT_EQ(refused.error().message, refusal(c.most + 1, c.most, c.because)) << c.key;
  }
}

// Lags that no series takes in time (200,000 lags need over 141,421 values,
// whose products then pass it) are refused before any count of the series,
// at its length: no count of values answers them.
TEST(WorkBounds, LagsNoSeriesTakesInTimeAreRefusedBeforeAnyCount) {
  const auto x = [](std::size_t n) { return NativeInput::vector(std::vector<double>(n, 1.0)); };
  const std::string time = ", as more would take more than about half a minute";
  const NativeInputs kpss{{"x", x(7'064'091)}, {"nlags", NativeInput::integer(200'000)},
                          {"regression", NativeInput::text("ct")}};
  EXPECT_EQ(check_list_inputs(row_of("kpss_test"), kpss).error().message,
            "the number of lags is 200000; with 7064091 values in the series this computation accepts at most 471" +
                time);
  // In a sixteenth of the memory, at most 838,860 values.
  const NativeInputs ljung{{"x", x(838'861)}, {"h", NativeInput::integer(200'000)}};
  EXPECT_EQ(check_list_inputs(row_of("ljung_box_test"), ljung, kWorkingMemoryBytes / 16).error().message,
            "the number of lags h is 200000; with 838861 values in the series this computation accepts at most 12006" +
                time);
}

// A procedure slower per value than its memory bound allows for is refused
// by its row's time bound; past both bounds, the smaller one speaks.
TEST(WorkBounds, ARowsTimeBoundOnListValuesSpeaksWhenTheSmaller) {
  const auto vector = [](std::size_t n) { return NativeInput::vector(std::vector<double>(n, 1.0)); };
  const KeyRow& velocity = row_of("kalman_filter_constant_velocity");
  EXPECT_TRUE(check_list_inputs(velocity, {{"x", vector(9'000'000)}}));
  EXPECT_EQ(check_list_inputs(velocity, {{"x", vector(13'421'773)}}).error().message,
            "the measured positions have 13421773 values; this computation accepts at most 9000000, as more would "
            "take more than about half a minute");
  KeyRow slow_and_large = row_of("ar_least_squares");
  slow_and_large.max_list_values = 5'000'000;
  EXPECT_EQ(check_list_inputs(slow_and_large, {{"x", vector(6'000'000)}}).error().message,
            "the series has 6000000 values; this computation accepts at most 3121342, as more would need over 1 GB "
            "of memory");
}

// A list text is held beside its list while the request is solved: the
// charges count it up to a shortest double's text a value, and digits written
// past that count too, so a long text cannot take a request past the bound.
TEST(WorkBounds, ListTextsPastAShortestDoubleAreChargedToo) {
  const auto text_list = [](std::size_t n, std::size_t characters) {
    return NativeInput::vector(std::vector<double>(n, 1.0)).read_from_text(n * characters);
  };
  EXPECT_TRUE(check_list_inputs(row_of("simple_moving_average"), {{"x", text_list(10'956'549, 26)}}));
  EXPECT_EQ(check_list_inputs(row_of("simple_moving_average"), {{"x", text_list(10'956'549, 30)}}).error().message,
            "the series has 10956549 values; with 30 characters a value in its text this computation accepts at "
            "most 10526880, as more would need over 1 GB of memory");
  EXPECT_TRUE(check_list_inputs(row_of("simple_moving_average"), {{"x", text_list(10'526'880, 30)}}));
  const NativeInputs two{{"f", text_list(6'000'000, 40)}, {"y", text_list(6'000'000, 40)}};
  EXPECT_EQ(check_list_inputs(row_of("mean_absolute_error"), two).error().message,
            "the lists f and y have 12000000 values together; with 40 characters a value in their texts this "
            "computation accepts at most 11422785, as more would need over 1 GB of memory");
}

// No procedure is charged less per list value than reading a request holds.
TEST(WorkBounds, EveryRowChargesAtLeastWhatReadingHolds) {
  for (const NativeProcedure* procedure : native_table().procedures())
    EXPECT_GE(procedure->row.list_value_bytes, nuvo::kLeastBytesPerListValue) << procedure->row.key;
  EXPECT_EQ(row_of("ar_least_squares").list_value_bytes, 344u);
  EXPECT_EQ(row_of("sens_slope").list_value_bytes, nuvo::kLeastBytesPerListValue);
}

}  // namespace
}  // namespace time_series::testing
