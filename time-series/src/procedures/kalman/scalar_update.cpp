#include "procedures/kalman/scalar_update.h"

#include "num/error_free.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/trust_limits.h"
#include "procedures/wide_real.h"
#include "py/arith.h"
#include "py/compare.h"
#include "py/convert.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

std::expected<void, PyError> check_variances_not_negative(const PyValue& q, const PyValue& p) {
  for (const PyValue* v : {&q, &p}) {
    NUVO_TRY(negative, py_lt(*v, make_int(0)));
    if (negative) return refuse("the variances must be non-negative");
  }
  return {};
}

namespace {

// Refuses a sum of variances that is itself an output or the innovation
// variance where it leaves the float range.
std::expected<void, PyError> check_combined(const PyValue& sum) {
  NUVO_TRY(finite, math_call("isfinite", sum));
  if (!truthy(finite)) return refuse("the variances are too large to combine");
  return {};
}

struct ScalarUpdate {
  PyValue mean, variance, gain;
};
// The whole update of `mean` (variance `given_prior`) by the measurement z
// with noise variance `given_r`, the variances in their own frame so that
// their sum stays in range: the gain K = prior / S, S = prior + r (refused
// where S leaves the float range), the innovation z - mean, the correction;
// the variance back in the unit given. `given_prior` is p + q as rounded
// (q is 0 for an update): the exact update takes the sum whole.
std::expected<ScalarUpdate, PyError> scalar_update(const PyValue& mean, const PyValue& given_prior, const PyValue& z,
                                                   const PyValue& given_r, double p, double q) {
  const FramedVariances framed = variances_in_frame({given_prior, given_r});
  const PyValue& prior = framed.variances[0];
  const PyValue& r = framed.variances[1];
  NUVO_TRY(S, py_add(prior, r));
  // Past the float range S is infinite and the gain would come out as 0,
  // whatever the variances: a wrong answer, so refuse instead.
  NUVO_CHECK(check_combined(S));
  NUVO_TRY(K_plain, py_truediv(prior, S));
  const CarriedState guess(mean.as_float(), false);
  const CarriedState measured(z.as_float(), false);
  const CarriedState v = measured.minus(guess);
  // The innovation's counted step, then the correction's and the variance's.
  NUVO_CHECK(charge_steps(1 + correction_steps(K_plain.as_float(), v.value(), measured.value())));
  const double framed_variance = filtered_variance(K_plain.as_float(), prior.as_float(), r.as_float());
  PyValue variance = scaled_back(make_float(framed_variance), framed.frame, 1);
  const double plain =
      posterior_mean(guess, measured, v, {K_plain.as_float(), 0.0}, r.as_float(), S.as_float()).value();
  // The plain mean's own rounding: its weight (K, or r / S for the
  // complement, at most 1) within two roundings of the exact one, and one
  // more where p + q rounded (either weight moves by at most that rounding,
  // relative), v, the product and the sum one each, so within 4u (5u) of
  // |v| and u of the mean; a weight or product below the normal range within
  // a spacing, times |v|. Where that, with room for the test below, trusts
  // the plain mean, the test would too: the exact update is formed only
  // where it may answer.
  const double weight_roundings = nuvo::two_sum(p, q).error == 0.0 ? 2.0 : 2.5;
  const double v_size = std::fabs(v.value());
  const double rounding = weight_roundings * kDoubleRounding * v_size + kDoubleRounding * std::fabs(plain) +
                          kSubnormalSpacing * (v_size + 2.0);
  if (trusted_on_own_value(plain, (rounding + 2.0 * kDoubleRounding * std::fabs(plain)) * kBoundRoom))
    return ScalarUpdate{make_float(plain), std::move(variance), std::move(K_plain)};
  // The plain mean stands where it lies within 1e-12 of the exact update,
  // which rounds once (below the normal range only the nearest double
  // stands): a mean and a measurement on either side of a level far from
  // both lose the plain mean's digits to z - mean, and so does a gain below
  // the normal range. The exact update z + r (mean - z) / (p + q + r) taken
  // whole, in the unit given: the sums, the difference and the product of
  // doubles are exact at kWholeDoubleBits, the quotient and the last sum
  // round there, and the mean rounds once.
  const WideReal z_whole(z.as_float(), kWholeDoubleBits);
  const WideReal r_whole(given_r.as_float(), kWholeDoubleBits);
  WideReal S_whole = WideReal(p, kWholeDoubleBits).plus(r_whole);
  S_whole += q;
  const WideReal m_whole(mean.as_float(), kWholeDoubleBits);
  const double whole = z_whole.plus(r_whole.times(m_whole.minus(z_whole)).divided_by(S_whole)).value();
  const double plain_error = std::fabs(plain - whole) + kDoubleRounding * std::fabs(whole);
  const double corrected = trusted_on_own_value(plain, plain_error) ? plain : whole;
  return ScalarUpdate{make_float(corrected), std::move(variance), std::move(K_plain)};
}

// p < 0, else q < 0, else p + q <= 0: a variance that cannot be predicted from.
std::expected<bool, PyError> unusable_variances(const PyValue& p, const PyValue& q) {
  for (const PyValue* v : {&p, &q}) {
    NUVO_TRY(negative, py_lt(*v, make_int(0)));
    if (negative) return true;
  }
  NUVO_TRY(sum, py_add(p, q));
  return py_le(sum, make_int(0));
}

}  // namespace

PyResult kalman_update(PyValue m, PyValue p, PyValue z, PyValue r) {
  // The two means are checked before the two variances.
  NUVO_TRY(mean, check_finite(m, make_str("the prior mean")));
  NUVO_TRY(measured, check_finite(z, make_str("the measurement")));
  NUVO_TRY(prior, check_positive(p, make_str("the prior variance")));
  NUVO_TRY(noise, check_positive(r, make_str("the measurement variance")));
  NUVO_TRY(posterior, scalar_update(mean, prior, measured, noise, prior.as_float(), 0.0));
  return outputs({{"mean", std::move(posterior.mean)},
                  {"variance", std::move(posterior.variance)},
                  {"gain", std::move(posterior.gain)}});
}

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
  NUVO_CHECK(check_combined(prior));
  NUVO_TRY(posterior, scalar_update(mean, prior, measured, noise, variance.as_float(), process.as_float()));
  return outputs({{"mean", std::move(posterior.mean)},
                  {"variance", std::move(posterior.variance)},
                  {"gain", std::move(posterior.gain)},
                  {"prior_variance", std::move(prior)}});
}

}  // namespace time_series
