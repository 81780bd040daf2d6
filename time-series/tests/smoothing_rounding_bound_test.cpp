// The bounds the smoothing recursions run beside their plain arithmetic: the
// error a step leaves is carried by the exact recursion's linear map, and
// the bound must hold it at every later step whatever the parameters (real,
// double or complex roots of the map, a root at 1).
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <random>
#include <span>
#include <limits>
#include <string>
#include <vector>

#include "num/exact_sum.h"
#include "py/power.h"

#include "procedures/exponential_smoothing/residual_squares.h"
#include "procedures/exponential_smoothing/rounding_bound.h"

namespace time_series {
namespace {

using Matrix = std::array<std::array<long double, 2>, 2>;

Matrix times(const Matrix& a, const Matrix& b) {
  Matrix c{};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j];
  return c;
}

// One unit error in the level (column 0) or the trend (column 1) at the
// first step, none after: the bounds must hold that column of A^j.
TEST(HoltBound, HoldsEveryPowerOfTheErrorMap) {
  const std::array<std::array<double, 3>, 9> parameters{{
      {0.5, 0.3, 1.0},     // complex roots
      {0.4, 0.2, 0.9},     // damped, complex roots
      {0.9, 0.05, 1.0},    // real roots
      {1.0, 1.0, 1.0},     // nilpotent
      {1e-3, 1e-3, 1.0},   // a root near 1, nearly double
      {1e-17, 0.5, 0.1},   // a root at 1 in doubles
      {1e-9, 0.5, 0.8},    // a root within 1e-9 of 1
      {0.2, 1.0, 0.05},    // strong damping
      {0.05, 0.8, 0.999},  // slow complex roots
  }};
  for (const auto& [alpha, beta, phi] : parameters) {
    const Matrix map{{{1.0L - alpha, (1.0L - alpha) * phi},
                      {-static_cast<long double>(alpha) * beta, phi * (1.0L - static_cast<long double>(alpha) * beta)}}};
    for (int column = 0; column < 2; ++column) {
      HoltBound bound(alpha, beta, phi);
      bound.step(column == 0 ? 1.0 : 0.0, column == 1 ? 1.0 : 0.0);
      Matrix power{{{1.0L, 0.0L}, {0.0L, 1.0L}}};
      for (int j = 0; j <= 3000; ++j) {
        const std::string where = "alpha " + std::to_string(alpha) + " beta " + std::to_string(beta) + " phi " +
                                  std::to_string(phi) + " column " + std::to_string(column) + " j " +
                                  std::to_string(j);
        ASSERT_GE(bound.level_error(), static_cast<double>(std::fabs(power[0][column]))) << where;
        ASSERT_GE(bound.trend_error(), static_cast<double>(std::fabs(power[1][column]))) << where;
        power = times(map, power);
        bound.step(0.0, 0.0);
      }
    }
  }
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

// A recursion's squares are added a block later than their steps: the sum
// must still be that of each residual's x ** 2 added in order, bit for bit,
// for lengths about the block's edges, and an overflow must name the first
// square past the range, with the steps run no further than its block.
TEST(ResidualSquares, SumsEverySquareInOrder) {
  std::mt19937_64 rng(20261215);
  for (const std::size_t n : {1u, 3u, 255u, 256u, 257u, 511u, 512u, 513u, 1000u}) {
    std::vector<double> residuals(n);
    // Sizes over many binades, so that the order of the additions shows.
    for (double& e : residuals) e = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 60) - 80);
    double expected = 0.0;
    for (const double e : residuals) expected = expected + nuvo::float_pow(e, 2.0)->as_float();
    ResidualSquares squares;
    std::size_t steps = 0;
    ASSERT_TRUE(squares.run(std::span<const double>(residuals), [&](double e) {
      ++steps;
      return e;
    }));
    EXPECT_EQ(steps, n);
    EXPECT_EQ(squares.count(), n);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(squares.sum()), std::bit_cast<std::uint64_t>(expected)) << n;
  }
  std::vector<double> overflowing(600, 1.5);
  overflowing[300] = 1e200;
  ResidualSquares squares;
  std::size_t steps = 0;
  EXPECT_FALSE(squares.run(std::span<const double>(overflowing), [&](double e) {
    ++steps;
    return e;
  }));
  EXPECT_EQ(squares.count(), 300u);
  EXPECT_EQ(steps, 512u);
}

}  // namespace
}  // namespace time_series
