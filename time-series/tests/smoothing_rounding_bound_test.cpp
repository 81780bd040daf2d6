// The bounds the smoothing recursions run beside their plain arithmetic: the
// error a step leaves is carried by the exact recursion's linear map, and
// the bound must hold it at every later step whatever the parameters (real,
// double or complex roots of the map, a root at 1).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "num/exact_sum.h"
#include "py/builtins.h"
#include "py/value.h"

#include "procedures/exponential_smoothing/holt.h"
#include "procedures/exponential_smoothing/holt_bound.h"
#include "procedures/exponential_smoothing/rounding_bound.h"

namespace time_series {
namespace {

using Matrix = std::array<std::array<long double, 2>, 2>;

// One unit local error in the level (which the trend takes in beta times)
// or in the trend at the first step, none after: every output's bound must
// hold the error vector A^j x at every later step, through real, double,
// complex and unit roots of the map (until it falls below the normal range,
// where a run's own local errors hold the bound above it).
TEST(HoltBound, HoldsEveryPowerOfTheErrorMap) {
  const std::array<std::array<double, 3>, 10> parameters{{
      {0.5, 0.3, 1.0},        // complex roots
      {0.4, 0.2, 0.9},        // damped, complex roots
      {0.9, 0.05, 1.0},       // real roots
      {1.0, 1.0, 1.0},        // nilpotent
      {1e-3, 1e-3, 1.0},      // a root near 1, nearly double
      {1e-17, 0.5, 0.1},      // a root at 1 in doubles
      {1e-9, 0.5, 0.8},       // a root within 1e-9 of 1
      {0.2, 1.0, 0.05},       // strong damping
      {0.05, 0.8, 0.999},     // slow complex roots
      {0.25, 0.5625, 1.0},    // a double root, 3/4
  }};
  constexpr double kDamping = 2.71;  // an h-step forecast's damping sum
  for (const auto& [alpha, beta, phi] : parameters) {
    const long double a = alpha, b = beta, f = phi;
    const Matrix map{{{1.0L - a, (1.0L - a) * f}, {-a * b, f * (1.0L - a * b)}}};
    for (int kind = 0; kind < 2; ++kind) {
      HoltBound bound(alpha, beta, phi);
      bound.step(kind == 0 ? 1.0 : 0.0, kind == 1 ? 1.0 : 0.0);
      std::array<long double, 2> error{kind == 0 ? 1.0L : 0.0L, kind == 0 ? b : 1.0L};
      for (int j = 0; j <= 3000 && std::fabs(error[0]) + std::fabs(error[1]) > 1e-300L; ++j) {
        const std::string where = "alpha " + std::to_string(alpha) + " beta " + std::to_string(beta) + " phi " +
                                  std::to_string(phi) + " kind " + std::to_string(kind) + " j " + std::to_string(j);
        ASSERT_GE(bound.level_error(), static_cast<double>(std::fabs(error[0]))) << where;
        ASSERT_GE(bound.trend_error(), static_cast<double>(std::fabs(error[1]))) << where;
        ASSERT_GE(bound.forecast_error(), static_cast<double>(std::fabs(error[0] + f * error[1]))) << where;
        ASSERT_GE(bound.forecast_error(kDamping), static_cast<double>(std::fabs(error[0] + kDamping * error[1])))
            << where;
        error = {map[0][0] * error[0] + map[0][1] * error[1], map[1][0] * error[0] + map[1][1] * error[1]};
        bound.step(0.0, 0.0);
      }
    }
  }
}

// The bound follows the level's rounding into the trend as the map does (it
// mostly cancels a step later), so on ordinary parameters the trend's bound
// over a long run stays within a small factor of the sum of the error map's
// actual terms, where a bound on each state apart would be several times it.
TEST(HoltBound, TrendBoundStaysNearTheMapsOwnSum) {
  const std::array<std::array<double, 3>, 3> parameters{{{0.5, 0.3, 1.0}, {0.3, 0.1, 0.98}, {0.9, 0.05, 1.0}}};
  for (const auto& [alpha, beta, phi] : parameters) {
    const long double a = alpha, b = beta, f = phi;
    const Matrix map{{{1.0L - a, (1.0L - a) * f}, {-a * b, f * (1.0L - a * b)}}};
    HoltBound bound(alpha, beta, phi);
    long double actual = 0.0L;
    std::array<long double, 2> level_kind{1.0L, b};
    std::array<long double, 2> trend_kind{0.0L, 1.0L};
    for (int j = 0; j < 5000; ++j) {
      bound.step(1.0, 1.0);
      actual += std::fabs(level_kind[1]) + std::fabs(trend_kind[1]);
      for (auto* x : {&level_kind, &trend_kind})
        *x = {map[0][0] * (*x)[0] + map[0][1] * (*x)[1], map[1][0] * (*x)[0] + map[1][1] * (*x)[1]};
    }
    EXPECT_LE(bound.trend_error(), 2.0 * static_cast<double>(actual)) << alpha << " " << beta << " " << phi;
  }
}

// A long ordinary series (a trend with a season, 10,000 values) is answered
// with the plain recursion's own bits, level, trend and sum of squares alike:
// its trend is within 4e-14 of exact, and the bound must see that.
TEST(HoltBound, AnOrdinaryLongSeriesKeepsThePlainBits) {
  std::vector<double> x;
  for (int t = 0; t < 10000; ++t)
    x.push_back(std::round((200.0 + 0.8 * t + 15.0 * std::sin(0.5235987755982988 * t)) * 1000.0) / 1000.0);
  double level = x[0];
  double trend = x[1] - x[0];
  double sse = 0.0;
  for (const double y : x) {
    const double f = level + trend;
    sse = sse + (y - f) * (y - f);
    const double next = 0.5 * y + (1.0 - 0.5) * f;
    trend = 0.3 * (next - level) + (1.0 - 0.3) * trend;
    level = next;
  }
  const nuvo::PyResult r = holt_linear_trend(nuvo::make_float_list(x), nuvo::make_float(0.5), nuvo::make_float(0.3),
                                             nuvo::make_none(), nuvo::make_none(), nuvo::make_int(1));
  ASSERT_TRUE(r) << r.error().debug_text();
  const auto value = [&](const char* name) { return nuvo::py_getitem(*r, nuvo::make_str(name))->as_float(); };
  EXPECT_EQ(value("level"), level);
  EXPECT_EQ(value("trend"), trend);
  EXPECT_EQ(value("forecast"), level + 1.0 * trend);
  EXPECT_EQ(value("sse"), sse);
}

// Trusted means within 1e-12 of the output, or of the data's last place for
// an output below it; an error bound that is not finite trusts nothing.
TEST(TrustedOutputs, RelativeOrOnTheDataScale) {
  const std::array<BoundedOutput, 2> trusted{{{100.0, 1e-10, 1}, {1e-20, 1e-28, 1}}};
  EXPECT_LE(missing_bits(trusted, 1e6), 0.0);
  const std::array<BoundedOutput, 1> trend_under_levels{{{1.1e-5, 1.1e-4, 1}}};
  EXPECT_GT(missing_bits(trend_under_levels, 1e12), 0.0);
  const std::array<BoundedOutput, 1> sum_of_squares{{{0.0, 1e-33, 2}}};
  EXPECT_LE(missing_bits(sum_of_squares, 1e6), 0.0);
  const std::array<BoundedOutput, 1> overflowed{{{1.0, std::nan(""), 1}}};
  EXPECT_EQ(missing_bits(overflowed, 1.0), std::numeric_limits<double>::infinity());
}

// Terms of one sign added in order round within (n - 1) u of their sum: the
// bound holds the worst case (each small term lost against a large first one)
// and is not vacuous there, and holds sums that grow as they go.
TEST(SequentialSum, BoundHoldsTermsAddedInOrder) {
  struct Case {
    const char* what;
    std::vector<double> terms;
    double tightest;  // the bound over the actual rounding is at most this
  };
  std::vector<Case> cases{{"each term lost against the first", {1.0}, 2.5},
                          {"a tenth many times", {}, 1e9},
                          {"growing terms", {}, 1e9}};
  cases[0].terms.insert(cases[0].terms.end(), 100000, 0x1p-53);
  cases[1].terms.assign(200000, 0.1);
  for (int t = 1; t <= 100000; ++t) cases[2].terms.push_back(t * 1e-3 + 1.0 / t);
  for (const Case& c : cases) {
    double sum = 0.0;
    for (const double term : c.terms) sum = sum + term;
    const double rounding = std::fabs(sum - nuvo::exact_sum(c.terms));
    const double bound = sequential_sum_error(sum, c.terms.size());
    EXPECT_GE(bound, rounding) << c.what;
    EXPECT_LE(bound, c.tightest * rounding) << c.what;
  }
}

}  // namespace
}  // namespace time_series
