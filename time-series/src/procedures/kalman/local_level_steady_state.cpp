#include "procedures/kalman/local_level_filter.h"

#include <cmath>

#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/kalman/scalar_update.h"
#include "procedures/trust_limits.h"
#include "procedures/wide_real.h"

namespace time_series {

using namespace nuvo;

namespace {

struct LocalLevelFixedPoint {
  double gain, prior_variance, posterior_variance;  // prior_variance is infinite past the float range
};

// The root in wide arithmetic, for variances of any magnitude, and the
// filtered variance as P- r / (P- + r): every term a sum or product of
// positive numbers, so nothing cancels; each output rounds once.
LocalLevelFixedPoint local_level_fixed_point(double q, double r) {
  const WideReal process(q);
  const WideReal noise(r);
  const WideReal prior = (process + sqrt(process * process + WideReal(4.0) * process * noise)) / WideReal(2.0);
  const WideReal S = prior + noise;
  return {(prior / S).nearest_double(), prior.nearest_double(), (prior * noise / S).nearest_double()};
}

// The positive root in doubles, in the variances' own frame, where q^2 and
// q r neither overflow nor underflow unless q and r lie too far apart.
std::expected<LocalLevelFixedPoint, PyError> root_in_doubles(const PyValue& q, const PyValue& r) {
  const FramedVariances framed = variances_in_frame({q, r});
  const double process = framed.variances[0].as_float();
  const double noise = framed.variances[1].as_float();
  // P- repeats from step to step: P-^2 - q P- - q r = 0, its positive root.
  const double prior = (process + std::sqrt(process * process + 4.0 * process * noise)) / 2.0;
  const double K = prior / (prior + noise);
  // (1 - K) P-, or K r for a gain near 1; either equals P- - q only up to rounding.
  const double posterior = filtered_variance(K, prior, noise);
  // The runtime's counted steps: the root's six, the gain's two and the
  // variance's one or two.
  NUVO_CHECK(charge_steps(K > kNearOne ? 9 : 10));
  const auto back = [&framed](double v) { return scaled_back(make_float(v), framed.frame, 1).as_float(); };
  return LocalLevelFixedPoint{K, back(prior), back(posterior)};
}

}  // namespace

PyResult kalman_steady_state_gain(PyValue q, PyValue r) {
  NUVO_TRY(q_checked, check_positive(q, make_str("the process variance")));
  NUVO_TRY(r_checked, check_positive(r, make_str("the measurement variance")));
  NUVO_TRY(in_doubles, root_in_doubles(q_checked, r_checked));
  const LocalLevelFixedPoint wide = local_level_fixed_point(q_checked.as_float(), r_checked.as_float());
  const bool doubles_stand = agrees_with_fixed_point({{in_doubles.gain, wide.gain},
                                                      {in_doubles.prior_variance, wide.prior_variance},
                                                      {in_doubles.posterior_variance, wide.posterior_variance}});
  const LocalLevelFixedPoint& steady = doubles_stand ? in_doubles : wide;
  if (!std::isfinite(steady.prior_variance)) return refuse(too_large_to_compute("the variances"));
  return outputs({{"gain", make_float(steady.gain)},
                  {"prior_variance", make_float(steady.prior_variance)},
                  {"posterior_variance", make_float(steady.posterior_variance)}});
}

}  // namespace time_series
