// exact_sum and ExactAccumulator: the exactly rounded sum, the same double on
// the fast pass and on the accumulator, and the plain IEEE flow of
// infinities, NaN and overflow; window_sums: exact_sum of every window.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "num/exact_sum.h"
#include "num/window_sums.h"

namespace {

using nuvo::exact_sum;
using nuvo::ExactAccumulator;

constexpr double kInf = std::numeric_limits<double>::infinity();

double accumulated(const std::vector<double>& items) {
  ExactAccumulator sum;
  for (const double x : items) sum.add(x);
  return sum.rounded();
}

// The sum of finite items rounded once to the nearest double, ties to even,
// by MPFR at a precision that holds every such sum exactly.
double reference_sum(const std::vector<double>& items) {
  mpfr_t total, rounded;
  mpfr_init2(total, 2200);
  mpfr_set_zero(total, 1);
  for (const double x : items) mpfr_add_d(total, total, x, MPFR_RNDN);
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_init2(rounded, 53);
  const int t = mpfr_set(rounded, total, MPFR_RNDN);
  mpfr_subnormalize(rounded, t, MPFR_RNDN);
  const double d = mpfr_get_d(rounded, MPFR_RNDN);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  mpfr_clear(total);
  mpfr_clear(rounded);
  return d;
}

std::string bits(double x) { return std::to_string(std::bit_cast<std::uint64_t>(x)); }

std::vector<double> repeated(std::vector<double> items, int times) {
  std::vector<double> out;
  for (int k = 0; k < times; ++k) out.insert(out.end(), items.begin(), items.end());
  return out;
}

TEST(ExactSum, KnownSumsShortAndLong) {
  const double tiny = std::ldexp(1.0, -60);
  std::vector<double> halfway = {1.0};
  halfway.insert(halfway.end(), 128, tiny);  // 1 + 2^-53: half-way, to even
  std::vector<double> past_halfway = halfway;
  past_halfway.push_back(std::ldexp(1.0, -300));
  // Long sums whose every addition is exact, ending half-way: to even.
  const double two53 = std::ldexp(1.0, 53);
  std::vector<double> exact_tie_down = {two53, 1.0};
  exact_tie_down.resize(64, 0.0);
  std::vector<double> exact_tie_up = {two53 + 2.0, 1.0};
  exact_tie_up.resize(64, 0.0);
  struct Case {
    std::vector<double> items;
    double sum;
  } cases[] = {
      {{}, 0.0},
      {repeated({0.1}, 10), 1.0},
      {repeated({0.1}, 1000), 100.0},
      {{1e100, 1.0, -1e100}, 1.0},
      {repeated({1e100, 1.0, -1e100}, 20), 20.0},
      {halfway, 1.0},
      {exact_tie_down, two53},
      {exact_tie_up, two53 + 4.0},
      {past_halfway, std::nextafter(1.0, 2.0)},
      {{1.0, std::ldexp(1.0, -53), std::ldexp(1.0, -106)}, std::nextafter(1.0, 2.0)},
      {repeated({-0.0}, 3), -0.0},
      {repeated({-0.0}, 100), -0.0},
      {repeated({-0.0, 0.0}, 50), 0.0},
      {repeated({2.5, -2.5}, 50), 0.0},
      {repeated({std::ldexp(1.0, -1074)}, 64), std::ldexp(1.0, -1068)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bits(exact_sum(c.items)), bits(c.sum)) << c.items.size();
    EXPECT_EQ(bits(accumulated(c.items)), bits(c.sum)) << c.items.size();
  }
}

// No special case for infinities, NaN or an overflow on the way: the fast
// pass hands such sums to the accumulator, which gives what IEEE gives.
TEST(ExactSum, InfinityNanAndOverflowFlowThrough) {
  std::vector<double> inf_and_one = repeated({1.0}, 100);
  inf_and_one[40] = kInf;
  std::vector<double> with_nan = repeated({1.0}, 100);
  with_nan[7] = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> overflowing = repeated({1e308, 1e308, -1e308, -1e308}, 20);
  EXPECT_TRUE(std::isnan(exact_sum(std::vector<double>{kInf, 1.0})));
  EXPECT_TRUE(std::isnan(exact_sum(inf_and_one)));
  EXPECT_TRUE(std::isnan(exact_sum(with_nan)));
  EXPECT_EQ(exact_sum(repeated({-kInf}, 1)), -kInf);
  for (const auto& items : {inf_and_one, with_nan, overflowing, repeated({kInf}, 50), repeated({1e308}, 64)})
    EXPECT_EQ(bits(exact_sum(items)), bits(accumulated(items)));
}

// Random spans of many shapes: cancellation, wide exponent ranges, decimals,
// subnormals, signed zeros and sums near half-way points; long spans and
// short ones, which take a pass of their own.
TEST(ExactSum, MatchesTheAccumulatorAndTheExactlyRoundedSum) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int trial = 0; trial < 8000; ++trial) {
    const int shape = trial % 7;
    const std::size_t n = 1 + rng() % (trial % 2 == 0 ? 400 : 8);
    std::vector<double> items(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double sign = rng() % 2 ? 1.0 : -1.0;
      switch (shape) {
        case 0: items[i] = unit(rng); break;
        case 1: items[i] = std::ldexp(unit(rng), static_cast<int>(rng() % 400) - 200); break;
        case 2: items[i] = std::round(unit(rng) * 1e5) / 100.0; break;
        case 3: items[i] = sign * std::ldexp(1.0, static_cast<int>(rng() % 120)); break;
        case 4: items[i] = rng() % 3 == 0 ? -0.0 : unit(rng) * 1e-310; break;
        case 5:
          items[i] = i == 0 ? 1.0 : sign * std::ldexp(1.0 + std::ldexp(1.0, -static_cast<int>(rng() % 60)), -53);
          break;
        default: items[i] = unit(rng) * 1e300; break;
      }
    }
    const double fast = exact_sum(items);
    ASSERT_EQ(bits(fast), bits(accumulated(items))) << "trial " << trial;
    const double reference = reference_sum(items);
    if (reference != 0.0) {
      ASSERT_EQ(bits(fast), bits(reference)) << "trial " << trial;
    }
  }
}

// Every window's sum is exact_sum of that window, bit for bit: decimals,
// integers, sums that round at a tie or carry into the next binade, subnormals,
// signed zeros and exact zero sums on the integer slide; items too wide apart,
// too large or not finite summed window by window.
TEST(WindowSums, EachIsTheExactSumOfItsWindow) {
  std::mt19937_64 rng(20261212);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int trial = 0; trial < 800; ++trial) {
    const int shape = trial % 8;
    const std::size_t n = 1 + rng() % 300;
    std::vector<double> items(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double sign = rng() % 2 ? 1.0 : -1.0;
      switch (shape) {
        case 0: items[i] = std::round(unit(rng) * 1e8) / 1e6 + 100.0; break;
        case 1: items[i] = std::round(unit(rng) * 1e6) / 1e6; break;
        case 2: items[i] = std::round(unit(rng) * 1e15); break;
        case 3:
          items[i] = sign * std::ldexp(1.0 + static_cast<double>(rng() % 4) * 0x1p-52, static_cast<int>(rng() % 70));
          break;
        case 4: items[i] = rng() % 4 == 0 ? -0.0 : sign * std::ldexp(static_cast<double>(rng() % 8), -1074); break;
        case 5: items[i] = std::ldexp(unit(rng), static_cast<int>(rng() % 600) - 300); break;
        case 6: items[i] = unit(rng) * 1.7e308; break;
        default: items[i] = rng() % 50 == 0 ? (rng() % 2 ? kInf : std::nan("")) : unit(rng); break;
      }
    }
    for (const std::size_t width : {std::size_t{1}, std::size_t{2}, std::size_t{12}, std::size_t{33}, n}) {
      if (width > n) continue;
      const std::vector<double> sums = nuvo::window_sums(items, width);
      ASSERT_EQ(sums.size(), n - width + 1);
      for (std::size_t i = 0; i < sums.size(); ++i)
        ASSERT_EQ(bits(sums[i]), bits(exact_sum(std::span(items).subspan(i, width))))
            << "trial " << trial << " width " << width << " window " << i;
    }
  }
  EXPECT_TRUE(nuvo::window_sums(std::vector<double>{1.0, 2.0}, 3).empty());
  EXPECT_TRUE(nuvo::window_sums(std::vector<double>{1.0, 2.0}, 0).empty());
}

}  // namespace
