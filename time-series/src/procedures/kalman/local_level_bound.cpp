/*
 * Replays a finished plain filter run forwards, and its smoother's backwards, to bound how far
 * rounding moved each mean. Both passes give up at the first mean whose bound is not trusted
 * beside its value with the level added back. The filter's pass keeps its place between calls, so
 * a run can be checked block by block.
 */
#include "procedures/kalman/local_level_bound.h"

#include <algorithm>
#include <cstddef>

#include "procedures/kalman/plain_or_carried.h"
#include "procedures/kalman/scalar_update.h"

namespace time_series {

PlainRunBound::PlainRunBound(double m0, double p0, double q, double r, double level_in_frame,
                             std::vector<double>* mean_errors)
    : bound_(r),
      mean_(m0),
      variance_(p0),
      q_(q),
      r_(r),
      level_in_frame_(level_in_frame),
      mean_errors_(mean_errors) {}

template <class Measurements>
bool PlainRunBound::extend(Measurements measurements, std::span<const double> means,
                           std::span<const double> variances) {
  // The variances may cover the last steps alone: with 10 means and 4 variances the first belongs
  // to step 6, so done_ must have reached 6.
  const std::size_t first_variance = means.size() - variances.size();
  for (; done_ < means.size(); ++done_) {
    const double z = measurements[done_];
    const double prior = variance_ + q_;
    const double K = prior / (prior + r_);
    const double v = z - mean_;
    mean_ = means[done_];
    variance_ = variances[done_ - first_variance];
    bound_.step(prior, K, v, mean_, variance_, false, false);
    // A refusal leaves done_ on this step with mean_ already moved on, so extend cannot resume
    // after false.
    if (!trusted_on_own_value(mean_ + level_in_frame_, bound_.mean_error())) return false;
    if (mean_errors_) mean_errors_->push_back(bound_.mean_error());
    variance_error_ = std::max(variance_error_, bound_.variance_error());
  }
  return true;
}

template bool PlainRunBound::extend(std::span<const double>, std::span<const double>, std::span<const double>);
template bool PlainRunBound::extend(SeriesInFrame, std::span<const double>, std::span<const double>);

bool plain_smoother_trusted(const PlainSmootherRun& run) {
  SmootherBound bound(run.filter_errors.back(), run.filter_variance_error);
  // With 5 smoothed means t runs 3, 2, 1, 0; an empty list would wrap the size.
  for (std::size_t t = run.smoothed.size() - 1; t-- > 0;) {
    const double predicted = run.variances[t] + run.q;
    const double C = predicted > 0.0 ? run.variances[t] / predicted : 0.0;
    const double next = run.smoothed[t + 1];
    const double smoothed = run.smoothed[t];
    const double gap = next - run.filtered[t];
    if (predicted == 0.0 && run.filter_variance_error < 1.0) {
      // The filter's variance, 0 within a relative bound below 1, is exactly 0.
      bound.keep_filtered(run.filter_errors[t]);
    } else {
      bound.step(C, gap, smoothed, run.filter_errors[t]);
    }
    if (!trusted_on_own_value(smoothed + run.level_in_frame, bound.error())) return false;
  }
  return true;
}


}  // namespace time_series
