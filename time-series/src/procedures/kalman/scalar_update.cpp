#include "procedures/kalman/scalar_update.h"

#include <cmath>

#include "procedures/body_support.h"
#include "py/arith.h"
#include "py/convert.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

std::expected<ScalarGain, PyError> scalar_gain(const PyValue& prior, const PyValue& r) {
  NUVO_TRY(S, py_add(prior, r));
  // Past the float range S is infinite and the gain would come out as 0,
  // whatever the variances: a wrong answer, so refuse instead.
  NUVO_TRY(finite, math_call("isfinite", S));
  if (!truthy(finite)) return refuse("the variances are too large to combine");
  NUVO_TRY(K, py_truediv(prior, S));
  return ScalarGain{std::move(S), std::move(K)};
}

bool gain_near_one(const PyValue& K) { return K.as_float() > kNearOne; }

PyResult filtered_variance(const PyValue& K, const PyValue& prior, const PyValue& r) {
  if (gain_near_one(K)) return py_mul(K, r);
  // (1 - K) * prior rather than prior - K * prior: the last bits follow this form.
  NUVO_TRY(kept, py_sub(make_int(1), K));
  return py_mul(kept, prior);
}

std::expected<ScalarPosterior, PyError> scalar_correct(const PyValue& mean, const PyValue& prior, const PyValue& r,
                                                       const PyValue& K, const PyValue& z, const PyValue& v) {
  NUVO_TRY(step, py_mul(K, v));
  NUVO_TRY(corrected, py_add(mean, step));
  NUVO_TRY(variance, filtered_variance(K, prior, r));
  if (!std::isfinite(v.as_float())) {
    // z - mean passed the float range, but the corrected mean lies between
    // mean and z: weigh the two apart instead.
    NUVO_TRY(kept, py_sub(make_int(1), K));
    NUVO_TRY(from_mean, py_mul(kept, mean));
    NUVO_TRY(from_z, py_mul(K, z));
    NUVO_TRY(weighed, py_add(from_mean, from_z));
    corrected = std::move(weighed);
  }
  return ScalarPosterior{std::move(corrected), std::move(variance)};
}

std::expected<ScalarUpdate, PyError> scalar_update(const PyValue& mean, const PyValue& prior, const PyValue& z,
                                                   const PyValue& r) {
  NUVO_TRY(gain, scalar_gain(prior, r));
  NUVO_TRY(v, py_sub(z, mean));
  NUVO_TRY(posterior, scalar_correct(mean, prior, r, gain.K, z, v));
  return ScalarUpdate{std::move(posterior.mean), std::move(posterior.variance), std::move(gain.K)};
}

}  // namespace time_series
