// The error bounds run beside the local-level filter and smoother: at every
// step they hold the plain recursion's distance from the same recursion in
// 256-bit arithmetic (gains and variances included), and they are tight
// enough to trust an ordinary series and loose enough to reject a level
// whose last place swallows the updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "procedures/kalman/local_level_bound.h"
#include "procedures/carried_state.h"
#include "procedures/kalman/scalar_update.h"
#include "procedures/wide_real.h"
#include "py/value.h"

namespace time_series {
namespace {

struct BoundCase {
  std::string name;
  std::vector<double> x;
  double q, r, m0, p0;
  double level;  // of the series the values are taken from, in the frame
  bool trusted;  // whether the bound trusts every filtered mean on its own value
  bool variance_trusted;  // whether it trusts the first smoothed variance as the pass takes it
};

std::vector<double> walk(double start, double step, int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0.0, step);
  std::vector<double> out;
  for (double v = start; n-- > 0;) out.push_back(v += noise(rng));
  return out;
}

std::vector<BoundCase> cases() {
  // The values of a series on the level -3.3e11, less it, with one outlier;
  // the start 0 lies 3.3e11 above the level, where its last place passes the
  // updates a gain of 1e-16 gives it.
  std::vector<double> outlier = {-0.62, -0.04, -0.75, -1.25, -2.81, -0.29, -1.13, 0.7, 1.01, 0.26, 3.8, -1000000001.17};
  std::vector<double> small = walk(1e-3, 1e-4, 40, 3);
  return {
      {"ordinary", walk(100.0, 1.0, 500, 1), 0.5, 2.0, 100.0, 5.0, 0.0, true, true},
      {"gain near 0", walk(100.0, 1.0, 500, 2), 1e-12, 1.0, 100.0, 1e-6, 0.0, true, true},
      {"gain near 1, the complement form", small, 1.0, 1e-10, 1.0, 1e6, 0.0, true, true},
      // 1 - K near 2^-10 (still formed as a difference) keeps K's rounding
      // 2^10 times; a start far above makes K v the largest term, and its
      // rounding passes the tolerance of the means near zero that follow.
      {"gain near 1 - 2^-10, a start far above", walk(0.0, 1.0, 50, 5), 1000.0, 1.0, 1e6, 1.0, 0.0, false, true},
      {"a start across zero", walk(1e6, 3.0, 300, 4), 0.01, 1.0, -1e6, 1.0, 0.0, true, true},
      {"a start on the level with an outlier", outlier, 1e-17, 1.0, 330000000000.0, 0.0, -330000000000.0, false,
       true},
      // Gains of 1 / t: the first smoothed variance, some r / n, is what is
      // left of P_1 + C^2 (V - P - q) after every step's cancellation.
      {"a small q over 3,000 values", walk(100.0, 1.0, 3000, 8), 1e-20, 0.3, 100.0, 7.0, 0.0, true, false},
  };
}

double distance(double computed, const WideReal& exact) { return std::fabs(exact.minus(WideReal(computed)).value()); }

TEST(LocalLevelBound, HoldsThePlainRecursionsErrorAndTrustsOnlyWhatItShould) {
  for (const BoundCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.x.size();
    // The filter, plain beside exact.
    FilterBound bound(c.r);
    WideReal m(c.m0), p(c.p0);
    const WideReal q(c.q), r(c.r);
    double mean = c.m0, variance = c.p0;
    std::vector<double> means, variances, mean_errors;
    std::vector<WideReal> exact_means, exact_variances;
    double largest_variance_error = 0.0;
    bool trusted = true;
    for (const double z : c.x) {
      const nuvo::PyValue prior = nuvo::make_float(variance + c.q);
      const double S = prior.as_float() + c.r;
      const nuvo::PyValue K = nuvo::make_float(prior.as_float() / S);
      const double v = z - mean;
      const bool complement = cancels_near_one(K.as_float(), v, z);
      mean = posterior_mean(CarriedState(mean, false), CarriedState(z, false), CarriedState(v, false),
                            {K.as_float(), 0.0}, c.r, S)
                 .value();
      variance = filtered_variance(K.as_float(), prior.as_float(), c.r);
      bound.step(prior.as_float(), K.as_float(), v, mean, variance, complement, K.as_float() > kNearOne);

      const WideReal P = p + q;
      const WideReal gain = P / (P + r);
      m = m + gain * WideReal(z).minus(m);
      p = P * r / (P + r);
      EXPECT_LE(distance(mean, m), bound.mean_error());
      EXPECT_LE(distance(variance, p), bound.variance_error() * variance);
      trusted = trusted && trusted_on_own_value(mean + c.level, bound.mean_error());
      mean_errors.push_back(bound.mean_error());
      largest_variance_error = std::max(largest_variance_error, bound.variance_error());
      means.push_back(mean);
      variances.push_back(variance);
      exact_means.push_back(m);
      exact_variances.push_back(p);
    }
    EXPECT_EQ(trusted, c.trusted);
    // The smoother over the plain filtered run, beside the exact one: its
    // bounds hold the filter's errors too, trusted or not.
    SmootherBound smoother(mean_errors[n - 1], largest_variance_error);
    SmoothedVarianceBound variance_bound(variances[n - 1], largest_variance_error);
    double next = means[n - 1], V = variances[n - 1];
    WideReal exact_next = exact_means[n - 1], exact_V = exact_variances[n - 1];
    for (std::size_t t = n - 1; t-- > 0;) {
      const double predicted = variances[t] + c.q;
      const double C = variances[t] / predicted;
      const double gap = next - means[t];
      const bool complement = cancels_near_one(C, gap, next);
      const double rest = c.q / predicted;
      next = complement ? next - rest * gap : means[t] + C * gap;
      smoother.step(C, rest, gap, next, mean_errors[t], complement);
      const double CC = C * C;
      const double d = V - predicted;
      const double V_next = V;
      V = variances[t] + CC * d;
      variance_bound.step(c.q, predicted, C, CC, d, V, V_next);
      const WideReal exact_predicted = exact_variances[t] + q;
      const WideReal exact_C = exact_variances[t] / exact_predicted;
      exact_next = exact_means[t] + exact_C * exact_next.minus(exact_means[t]);
      exact_V = exact_variances[t] + exact_C * exact_C * exact_V.minus(exact_predicted);
      EXPECT_LE(distance(next, exact_next), smoother.error()) << "at " << t;
      EXPECT_LE(distance(V, exact_V), variance_bound.error()) << "at " << t;
    }
    EXPECT_EQ(trusted_on_own_value(V, variance_bound.error()), c.variance_trusted);
  }
}

// The carried runs' bounds, step by step beside the same recursions in
// 256-bit arithmetic: they hold the carried means' distances from the exact
// ones, the filter's bound trusts a start far off a series, and does not
// trust a complement that the carried gain holds only to its error's digits
// (a noise far below the prior's last place).
TEST(LocalLevelBound, HoldsTheCarriedRecursionsErrorAndTrustsOnlyWhatItShould) {
  struct CarriedCase {
    std::string name;
    std::vector<double> x;
    double q, r, m0, p0;
    bool trusted;
  };
  const std::vector<CarriedCase> carried_cases{
      {"a start 1e15 off a walk", walk(100.0, 1.0, 300, 6), 0.5, 2.0, 1e15, 5.0, true},
      {"a diffuse start across zero", walk(-1.0, 0.1, 100, 7), 0.01, 1.0, 1e12, 1e6, true},
      {"a complement below the carried gain's last place", {1e-299, 1e-299}, 1.37e100, 3.1, 1e15, 1370000.0, false},
      {"a small q over 3,000 values from a far start", walk(100.0, 1.0, 3000, 9), 1e-20, 0.3, 1e15, 7.0, true},
  };
  for (const CarriedCase& c : carried_cases) {
    SCOPED_TRACE(c.name);
    CarriedFilterBound bound(c.r);
    CompensatedPair carried_variance(c.p0);
    CarriedState mean(c.m0, true);
    double p = c.p0;
    WideReal m(c.m0), exact_p(c.p0);
    const WideReal q(c.q), r(c.r);
    bool trusted = true;
    std::vector<CarriedState> means;
    std::vector<double> variances, variance_errors, mean_errors;
    std::vector<WideReal> exact_means, exact_variances;
    for (const double z : c.x) {
      const double prior = p + c.q;
      const double S = prior + c.r;
      const double K = prior / S;
      const CarriedState measured(z, false);
      const CarriedState v = measured.minus(mean);
      const CompensatedPair carried_prior = carried_variance.plus(CompensatedPair(c.q));
      const CarriedGain gain = carried_gain(carried_prior, c.r);
      const double gain_error = about(K, gain.gain).error;
      carried_variance = carried_posterior_variance(carried_prior, gain.gain, c.r);
      const CarriedState before = mean;
      mean = posterior_mean(mean, measured, v, {K, gain_error}, c.r, S);
      p = filtered_variance(K, prior, c.r);
      bound.step(S, K, gain_error, gain.gain.value, gain.kept, z, v.value(), before.value(), mean.value(),
                 cancels_near_one(K, v.value(), z), 0.0);

      const WideReal P = exact_p + q;
      m = m + (P / (P + r)) * WideReal(z).minus(m);
      exact_p = P * r / (P + r);
      const WideReal carried = WideReal(mean.value()).plus(WideReal(mean.error()));
      EXPECT_LE(std::fabs(m.minus(carried).value()), bound.mean_error());
      trusted = trusted && trusted_on_own_value(mean.value(), bound.mean_error());
      means.push_back(mean);
      variances.push_back(p);
      variance_errors.push_back((carried_variance.value() - p) + carried_variance.error());
      mean_errors.push_back(bound.mean_error());
      exact_means.push_back(m);
      exact_variances.push_back(exact_p);
    }
    EXPECT_EQ(trusted, c.trusted);
    // The smoother's carried pass over the carried filter's run, and its
    // first variance carried, which its bound trusts on its own value.
    CarriedSmoothedVariance variance(variances.back(), variance_errors.back(), bound.variance_error());
    WideReal exact_V = exact_variances.back();
    double smoother_error = mean_errors.back();
    CarriedState next = means.back();
    WideReal exact_next = exact_means.back();
    for (std::size_t t = means.size() - 1; t-- > 0;) {
      const double predicted = variances[t] + c.q;
      const double C = variances[t] / predicted;
      const CarriedGain gain = carried_gain(CompensatedPair(variances[t], variance_errors[t]), c.q);
      const FactorPair C_pair = about(C, gain.gain);
      const CarriedState gap = next.minus(means[t]);
      const bool complement = cancels_near_one(C, gap.value(), next.value());
      const FactorPair rest = complement_about(c.q / predicted, C_pair);
      const CarriedState after = complement ? next.minus(gap.times_pair(rest.value, rest.error))
                                            : means[t].plus(gap.times_pair(C_pair.value, C_pair.error));
      smoother_error = carried_correction_error(
          mean_errors[t], smoother_error, C_pair, carried_gain_error(1.0 - C, bound.variance_error(), gain.kept),
          c.q / predicted, means[t].value(), next.value(), gap.value(), after.value(), complement);
      next = after;
      const WideReal exact_predicted = exact_variances[t] + q;
      exact_next = exact_means[t] + (exact_variances[t] / exact_predicted) * exact_next.minus(exact_means[t]);
      const WideReal carried = WideReal(next.value()).plus(WideReal(next.error()));
      EXPECT_LE(std::fabs(exact_next.minus(carried).value()), smoother_error) << "at " << t;
      variance.step(variances[t], variance_errors[t], bound.variance_error(), gain, c.q);
      const WideReal exact_C = exact_variances[t] / exact_predicted;
      exact_V = exact_C * (q + exact_C * exact_V);
      const WideReal carried_V = WideReal(variance.value().value()).plus(WideReal(variance.value().error()));
      EXPECT_LE(std::fabs(exact_V.minus(carried_V).value()), variance.error() * variance.value().value()) << "at " << t;
    }
    EXPECT_LE(variance.error(), kTrustedError);
  }
}

// A carried value's underflow, relative: never below what a value loses
// below the normal range (kCarriedUnderflow of it, absolutely), the constant
// only where that holds, and nothing trusted where there is no positive
// value to divide by.
TEST(LocalLevelBound, CarriedUnderflowHoldsWhatAValueLosesAndTrustsNoZero) {
  struct Case {
    double v, expected;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  const Case table[] = {
      {1.0, 0x1p-160},
      {0x1p-900, 0x1p-160},  // where the division gives the constant itself
      {0x1p-901, 0x1p-159},
      {std::numeric_limits<double>::min(), 0x1p-38},
      {std::numeric_limits<double>::denorm_min(), 0x1p14},
      {0.0, infinity},
      {-0.0, infinity},
      {-1.0, infinity},
      {std::numeric_limits<double>::quiet_NaN(), infinity},
  };
  for (const Case& c : table) {
    EXPECT_EQ(carried_underflow(c.v), c.expected) << c.v;
    if (c.v > 0.0) {
      EXPECT_GE(carried_underflow(c.v) * c.v, kCarriedUnderflow) << c.v;
    }
  }
}

}  // namespace
}  // namespace time_series
