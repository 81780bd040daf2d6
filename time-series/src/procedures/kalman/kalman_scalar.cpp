#include "procedures/kalman/kalman_scalar.h"

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/kalman/scalar_update.h"
#include "py/arith.h"
#include "py/compare.h"
#include "py/convert.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

PyResult kalman_update(PyValue m, PyValue p, PyValue z, PyValue r) {
  // The two means are checked before the two variances.
  NUVO_TRY(mean, check_finite(m, make_str("the prior mean")));
  NUVO_TRY(measured, check_finite(z, make_str("the measurement")));
  NUVO_TRY(prior, check_positive(p, make_str("the prior variance")));
  NUVO_TRY(noise, check_positive(r, make_str("the measurement variance")));
  // The variances in their own frame: their sum stays in range.
  const FramedVariances framed = variances_in_frame({prior, noise});
  NUVO_TRY(posterior, scalar_update(mean, framed.variances[0], measured, framed.variances[1]));
  return outputs({{"mean", std::move(posterior.mean)},
                  {"variance", scaled_back(posterior.variance, framed.frame, 1)},
                  {"gain", std::move(posterior.gain)}});
}

namespace {

// p < 0, else q < 0, else p + q <= 0: a variance that cannot be predicted from.
std::expected<bool, PyError> unusable_variances(const PyValue& p, const PyValue& q) {
  NUVO_TRY(p_negative, py_lt(p, make_int(0)));
  if (p_negative) return true;
  NUVO_TRY(q_negative, py_lt(q, make_int(0)));
  if (q_negative) return true;
  NUVO_TRY(sum, py_add(p, q));
  return py_le(sum, make_int(0));
}

}  // namespace

PyResult kalman_step(PyValue m, PyValue p, PyValue z, PyValue q, PyValue r) {
  NUVO_TRY(mean, check_finite(m, make_str("the previous estimate")));
  NUVO_TRY(measured, check_finite(z, make_str("the measurement")));
  NUVO_TRY(variance, check_finite(p, make_str("the previous variance")));
  NUVO_TRY(process, check_finite(q, make_str("the process variance")));
  NUVO_TRY(noise, check_positive(r, make_str("the measurement variance")));
  NUVO_TRY(unusable, unusable_variances(variance, process));
  if (unusable) return refuse("the variances must be non-negative and p + q > 0");
  // The random walk predicts the same mean; only the variance grows. The
  // prior variance is an output: past the float range it is refused.
  NUVO_TRY(prior, py_add(variance, process));
  NUVO_TRY(finite, math_call("isfinite", prior));
  if (!truthy(finite)) return variances_too_large_to_combine();
  // The variances in their own frame: the prior's sum with r stays in range.
  const FramedVariances framed = variances_in_frame({prior, noise});
  NUVO_TRY(posterior, scalar_update(mean, framed.variances[0], measured, framed.variances[1]));
  return outputs({{"mean", std::move(posterior.mean)},
                  {"variance", scaled_back(posterior.variance, framed.frame, 1)},
                  {"gain", std::move(posterior.gain)},
                  {"prior_variance", std::move(prior)}});
}

}  // namespace time_series
