#include "procedures/kalman/local_level_bound.h"

#include <algorithm>
#include <cstddef>

#include "procedures/kalman/plain_or_carried.h"
#include "procedures/kalman/scalar_update.h"

namespace time_series {

FilterRunBound bound_plain_run(const PlainFilterRun& run, std::vector<double>* mean_errors) {
  FilterBound bound(run.r);
  FilterRunBound out{true, 0.0, 0.0};
  if (mean_errors) mean_errors->reserve(run.measurements.size());
  double mean = run.m0;
  double variance = run.p0;
  for (std::size_t t = 0; t < run.measurements.size(); ++t) {
    const double z = run.measurements[t];
    const double prior = variance + run.q;
    const double K = prior / (prior + run.r);
    const double v = z - mean;
    mean = run.means[t];
    variance = run.variances[t];
    bound.step(prior, K, v, mean, variance, cancels_near_one(K, v, z), K > kNearOne);
    if (!error_within_tolerance(bound.mean_error(), mean, z, run.level_in_frame)) return {false, 0.0, 0.0};
    if (mean_errors) mean_errors->push_back(bound.mean_error());
    out.variance_error = std::max(out.variance_error, bound.variance_error());
  }
  out.log_likelihood_error = bound.log_likelihood_error();
  return out;
}

bool plain_smoother_trusted(const PlainSmootherRun& run) {
  SmootherBound bound(run.filter_errors.back(), run.filter_variance_error);
  for (std::size_t t = run.smoothed.size() - 1; t-- > 0;) {
    const double predicted = run.variances[t] + run.q;
    const double C = predicted > 0.0 ? run.variances[t] / predicted : 0.0;
    const double next = run.smoothed[t + 1];
    const double smoothed = run.smoothed[t];
    const double gap = next - run.filtered[t];
    if (cancels_near_one(C, gap, next)) {
      bound.step_complement(C, run.q / predicted, gap, smoothed, run.filter_errors[t]);
    } else {
      bound.step(C, gap, smoothed, run.filter_errors[t]);
    }
    if (!error_within_tolerance(bound.error(), smoothed, run.measurements[t], run.level_in_frame)) return false;
  }
  return true;
}

}  // namespace time_series
