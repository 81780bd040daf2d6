#pragma once
// The local-level filter and smoother as the recursion is written, in
// doubles on the inputs as given: P- = P + q, K = P- / (P- + r),
// m + K (z - m), (1 - K) P-; then C = P / (P + q), m + C (next - m)
// backwards: what the route rows hold every answer to be no farther from
// the exact value than (tests/local_level_routes_test.cpp).
#include <cstddef>
#include <vector>

#include "procedures/kalman/local_level_wide.h"

namespace time_series {

struct LocalLevelRecursion {
  std::vector<double> means, variances;
};

inline LocalLevelRecursion local_level_recursion(const LocalLevelInputs& in) {
  LocalLevelRecursion out;
  out.means.reserve(in.x.size());
  out.variances.reserve(in.x.size());
  double m = in.m0;
  double p = in.p0;
  for (const double z : in.x) {
    const double prior = p + in.q;
    const double K = prior / (prior + in.r);
    m = m + K * (z - m);
    p = (1.0 - K) * prior;
    out.means.push_back(m);
    out.variances.push_back(p);
  }
  return out;
}

inline std::vector<double> local_level_recursion_smoothed(const LocalLevelInputs& in) {
  LocalLevelRecursion filtered = local_level_recursion(in);
  std::vector<double>& smoothed = filtered.means;
  for (std::size_t t = smoothed.size() - 1; t-- > 0;) {
    const double predicted = filtered.variances[t] + in.q;
    const double C = predicted != 0.0 ? filtered.variances[t] / predicted : 0.0;
    smoothed[t] = smoothed[t] + C * (smoothed[t + 1] - smoothed[t]);
  }
  return smoothed;
}

}  // namespace time_series
