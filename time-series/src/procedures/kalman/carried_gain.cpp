#include "procedures/kalman/carried_gain.h"

#include <cmath>

#include "num/error_free.h"

namespace time_series {

FactorPair carried_gain(const VariancePair& prior, double r) {
  const VariancePair S = prior.plus(VariancePair(r));
  const double K = prior.value() / S.value();
  const nuvo::Rounded<> K_S = nuvo::two_product(K, S.value());
  if (std::fabs(K_S.value) < nuvo::kExactProductFloor || std::fabs(S.value()) > nuvo::kSplitLimit) return {K, 0.0};
  // prior - K S: the doubles' difference is exact (K S lies within a factor
  // of 2 of prior, Sterbenz), and so is the subtraction of Dekker's error,
  // the remainder of a division being a double.
  const double remainder = ((prior.value() - K_S.value) - K_S.error) + (prior.error() - K * S.error());
  const double error = remainder / S.value();
  return {K, std::isfinite(error) ? error : 0.0};
}

FactorPair about(double plain, FactorPair carried) { return {plain, (carried.value - plain) + carried.error}; }

FactorPair complement_about(double plain, FactorPair gain) {
  return {plain, ((1.0 - gain.value) - plain) - gain.error};
}

VariancePair carried_posterior_variance(FactorPair gain, double r) {
  return VariancePair(gain.value, gain.error).times(r);
}

}  // namespace time_series
