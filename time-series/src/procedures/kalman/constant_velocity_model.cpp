#include "procedures/kalman/constant_velocity_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "procedures/kalman/scalar_update.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

namespace {

PyValue matrix(PyValue a, PyValue b, PyValue c, PyValue d) {
  return make_list({make_list({std::move(a), std::move(b)}), make_list({std::move(c), std::move(d)})});
}

// (q * dt**power) / divisor.
PyResult noise_term(const PyValue& q, const PyValue& dt, std::int64_t power, std::int64_t divisor) {
  NUVO_TRY(dt_power, py_pow(dt, make_int(power)));
  NUVO_TRY(scaled, py_mul(q, dt_power));
  return py_truediv(scaled, make_int(divisor));
}

// (1 - k1) * p12, with 1 - k1 formed first, or, for a gain k1 near 1, k2 * r,
// the same quantity without the cancellation.
PyResult filtered_covariance(const PyValue& k1, const PyValue& k2, const PyValue& p12, const PyValue& r) {
  if (gain_near_one(k1)) return py_mul(k2, r);
  NUVO_TRY(kept, py_sub(make_int(1), k1));
  return py_mul(kept, p12);
}

// weight * (part / a); where part / a falls below the normal range (a
// variance beside one some 2^1000 times larger) it would lose its digits,
// and (weight / a) * part keeps them.
PyResult weighted_share(const PyValue& weight, const PyValue& part, const PyValue& a) {
  NUVO_TRY(share, py_truediv(part, a));
  if (std::fabs(share.as_float()) >= std::numeric_limits<double>::min() || part.as_float() == 0.0)
    return py_mul(weight, share);
  NUVO_TRY(scaled, py_truediv(weight, a));
  return py_mul(scaled, part);
}

// The conditional velocity variance of a predicted covariance
// (constant_velocity_model.h) from that of the covariance P it was predicted
// from: entries p of P, a and c22 the new [0][0] and [1][1]. Where a is 0 the
// position is known and it is c22.
PyResult conditional_after_predict(const PyValue& conditional, const PyValue& p11, const PyValue& p12,
                                   const PyValue& p22, const PyValue& a, const PyValue& c22, const PyValue& q11,
                                   const PyValue& q12, const PyValue& q22) {
  if (a.as_float() == 0.0) return c22;
  NUVO_TRY(kept, py_add(conditional, q22));
  NUVO_TRY(from_position, weighted_share(kept, p11, a));
  NUVO_TRY(from_velocity, weighted_share(q11, p22, a));
  NUVO_TRY(two_q12, py_mul(make_int(2), q12));
  NUVO_TRY(from_cross, weighted_share(two_q12, p12, a));
  NUVO_TRY(sum, py_add(from_position, from_velocity));
  return py_add(sum, from_cross);
}

}  // namespace

PyResult cv_entry(const PyValue& M, std::int64_t i, std::int64_t j) {
  NUVO_TRY(row, py_getitem(M, make_int(i)));
  return py_getitem(row, make_int(j));
}

PyValue cv_symmetric(const PyValue& a, const PyValue& b, const PyValue& c) {
  return make_list({make_list({a, b}), make_list({b, c})});
}

std::expected<CvEntries, PyError> cv_entries(const PyValue& M) {
  NUVO_TRY(m11, cv_entry(M, 0, 0));
  NUVO_TRY(m12, cv_entry(M, 0, 1));
  NUVO_TRY(m22, cv_entry(M, 1, 1));
  return CvEntries{std::move(m11), std::move(m12), std::move(m22)};
}

PyValue cv_transition(const PyValue& dt) { return matrix(make_float(1.0), dt, make_float(0.0), make_float(1.0)); }

std::expected<CvModel, PyError> cv_model_matrices(const PyValue& dt, const PyValue& q) {
  PyValue F = cv_transition(dt);
  NUVO_TRY(Q11, noise_term(q, dt, 4, 4));
  // Formed once for each off-diagonal place.
  NUVO_TRY(Q12, noise_term(q, dt, 3, 2));
  NUVO_TRY(Q21, noise_term(q, dt, 3, 2));
  NUVO_TRY(dt_squared, py_pow(dt, make_int(2)));
  NUVO_TRY(Q22, py_mul(q, dt_squared));
  return CvModel{std::move(F), matrix(std::move(Q11), std::move(Q12), std::move(Q21), std::move(Q22))};
}

std::expected<CvNoise, PyError> cv_noise(const PyValue& dt, const PyValue& q) {
  const double acceleration = q.as_float();
  auto model = cv_model_matrices(dt, q);
  if (model) {
    NUVO_TRY(terms, cv_entries(model->Q));
    const CvNoise plain{{terms[0].as_float(), terms[1].as_float(), terms[2].as_float()}, {0, 0, 0}};
    const bool keeps_digits = std::ranges::all_of(plain.entries, [acceleration](double v) {
      return std::isfinite(v) && (acceleration == 0.0 || std::fabs(v) >= std::numeric_limits<double>::min());
    });
    if (keeps_digits) return plain;
  } else if (model.error().kind != ErrorKind::Overflow) {
    return std::unexpected(std::move(model.error()));
  }
  // q = a 2^i and dt = b 2^j with a, b in [0.5, 1): q dt^k / d is
  // (a b^k / d) 2^(i + k j), each factor well inside the range.
  int i = 0;
  int j = 0;
  const double a = std::frexp(acceleration, &i);
  const double b = std::frexp(dt.as_float(), &j);
  return CvNoise{{a * std::pow(b, 4.0) / 4.0, a * std::pow(b, 3.0) / 2.0, a * (b * b)},
                 {i + 4 * j, i + 3 * j, i + 2 * j}};
}

std::expected<CvCovariance, PyError> cv_predict(const CvCovariance& covariance, const PyValue& F, const PyValue& Q) {
  const PyValue& P = covariance.P;
  NUVO_TRY(entries, cv_entries(P));
  const auto& [p11, p12, p22] = entries;
  NUVO_TRY(dt, cv_entry(F, 0, 1));
  NUVO_TRY(noise, cv_entries(Q));
  const auto& [q11, q12, q22] = noise;
  // a = ((p11 + (2 dt) p12) + (dt dt) p22) + Q[0][0]
  NUVO_TRY(two_dt, py_mul(make_int(2), dt));
  NUVO_TRY(cross, py_mul(two_dt, p12));
  NUVO_TRY(a1, py_add(p11, cross));
  NUVO_TRY(dt2, py_mul(dt, dt));
  NUVO_TRY(spread, py_mul(dt2, p22));
  NUVO_TRY(a2, py_add(a1, spread));
  NUVO_TRY(a, py_add(a2, q11));
  // b = (p12 + dt p22) + Q[0][1]
  NUVO_TRY(drift, py_mul(dt, p22));
  NUVO_TRY(b1, py_add(p12, drift));
  NUVO_TRY(b, py_add(b1, q12));
  // c = p22 + Q[1][1]
  NUVO_TRY(c, py_add(p22, q22));
  NUVO_TRY(conditional, conditional_after_predict(covariance.conditional, p11, p12, p22, a, c, q11, q12, q22));
  return CvCovariance{matrix(a, b, b, c), std::move(conditional)};
}

std::expected<CvUpdate, PyError> cv_update(const CvCovariance& covariance, const PyValue& r) {
  const PyValue& P = covariance.P;
  NUVO_TRY(entries, cv_entries(P));
  const auto& [p11, p12, p22] = entries;
  NUVO_TRY(S, py_add(p11, r));
  NUVO_TRY(k1, py_truediv(p11, S));
  NUVO_TRY(k2, py_truediv(p12, S));
  NUVO_TRY(u11, filtered_variance(k1, p11, r));
  NUVO_TRY(u12, filtered_covariance(k1, k2, p12, r));
  NUVO_TRY(u21, filtered_covariance(k1, k2, p12, r));
  NUVO_TRY(taken, py_mul(k2, p12));
  PyValue u22;
  if (taken.as_float() > kNearOne * p22.as_float()) {
    NUVO_TRY(slope, py_truediv(p12, p11));
    NUVO_TRY(explained, py_mul(slope, u12));
    NUVO_TRY(kept, py_add(covariance.conditional, explained));
    u22 = std::move(kept);
  } else {
    NUVO_TRY(kept, py_sub(p22, taken));
    u22 = std::move(kept);
  }
  return CvUpdate{{matrix(std::move(u11), std::move(u12), std::move(u21), std::move(u22)), covariance.conditional},
                  std::move(k1), std::move(k2), std::move(S)};
}

}  // namespace time_series
