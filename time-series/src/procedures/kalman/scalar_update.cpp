#include "procedures/kalman/scalar_update.h"

#include <cmath>

#include "procedures/body_support.h"
#include "procedures/scaled_sums.h"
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

std::expected<ScalarPosterior, PyError> scalar_correct(const PyValue& mean, const PyValue& prior, const PyValue& K,
                                                       const PyValue& z, const PyValue& v) {
  NUVO_TRY(step, py_mul(K, v));
  NUVO_TRY(corrected, py_add(mean, step));
  // (1 - K) * prior rather than prior - K * prior: the last bits follow this form.
  NUVO_TRY(kept, py_sub(make_int(1), K));
  NUVO_TRY(variance, py_mul(kept, prior));
  if (!std::isfinite(v.as_float())) {
    NUVO_TRY(moved, moved_toward(mean, K, z));
    corrected = std::move(moved);
  }
  return ScalarPosterior{std::move(corrected), std::move(variance)};
}

PyResult moved_toward(const PyValue& mean, const PyValue& K, const PyValue& z) {
  NUVO_TRY(m, to_float(mean));
  NUVO_TRY(x, to_float(z));
  // The difference, its share and the sum each stay within three times the
  // larger of the two.
  const double ends[] = {m, x};
  const int e = downscale_exponent(largest_magnitude(ends), 3);
  const PyValue m_scaled = make_float(std::ldexp(m, -e));
  NUVO_TRY(gap, py_sub(make_float(std::ldexp(x, -e)), m_scaled));
  NUVO_TRY(step, py_mul(K, gap));
  NUVO_TRY(moved, py_add(m_scaled, step));
  NUVO_TRY(moved_float, to_float(moved));
  return make_float(std::ldexp(moved_float, e));
}

std::expected<ScalarUpdate, PyError> scalar_update(const PyValue& mean, const PyValue& prior, const PyValue& z,
                                                   const PyValue& r) {
  NUVO_TRY(gain, scalar_gain(prior, r));
  NUVO_TRY(v, py_sub(z, mean));
  NUVO_TRY(posterior, scalar_correct(mean, prior, gain.K, z, v));
  return ScalarUpdate{std::move(posterior.mean), std::move(posterior.variance), std::move(gain.K)};
}

}  // namespace time_series
