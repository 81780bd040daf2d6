#include "procedures/kalman/constant_velocity_model.h"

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

}  // namespace

PyResult cv_entry(const PyValue& M, std::int64_t i, std::int64_t j) {
  NUVO_TRY(row, py_getitem(M, make_int(i)));
  return py_getitem(row, make_int(j));
}

std::expected<CvModel, PyError> cv_model_matrices(const PyValue& dt, const PyValue& q) {
  PyValue F = matrix(make_float(1.0), dt, make_float(0.0), make_float(1.0));
  NUVO_TRY(Q11, noise_term(q, dt, 4, 4));
  // Formed once for each off-diagonal place.
  NUVO_TRY(Q12, noise_term(q, dt, 3, 2));
  NUVO_TRY(Q21, noise_term(q, dt, 3, 2));
  NUVO_TRY(dt_squared, py_pow(dt, make_int(2)));
  NUVO_TRY(Q22, py_mul(q, dt_squared));
  return CvModel{std::move(F), matrix(std::move(Q11), std::move(Q12), std::move(Q21), std::move(Q22))};
}

PyResult cv_predict(const PyValue& P, const PyValue& F, const PyValue& Q) {
  NUVO_TRY(p11, cv_entry(P, 0, 0));
  NUVO_TRY(p12, cv_entry(P, 0, 1));
  NUVO_TRY(p22, cv_entry(P, 1, 1));
  NUVO_TRY(dt, cv_entry(F, 0, 1));
  // a = ((p11 + (2 dt) p12) + (dt dt) p22) + Q[0][0]
  NUVO_TRY(two_dt, py_mul(make_int(2), dt));
  NUVO_TRY(cross, py_mul(two_dt, p12));
  NUVO_TRY(a1, py_add(p11, cross));
  NUVO_TRY(dt2, py_mul(dt, dt));
  NUVO_TRY(spread, py_mul(dt2, p22));
  NUVO_TRY(a2, py_add(a1, spread));
  NUVO_TRY(q11, cv_entry(Q, 0, 0));
  NUVO_TRY(a, py_add(a2, q11));
  // b = (p12 + dt p22) + Q[0][1]
  NUVO_TRY(drift, py_mul(dt, p22));
  NUVO_TRY(b1, py_add(p12, drift));
  NUVO_TRY(q12, cv_entry(Q, 0, 1));
  NUVO_TRY(b, py_add(b1, q12));
  // c = p22 + Q[1][1]
  NUVO_TRY(q22, cv_entry(Q, 1, 1));
  NUVO_TRY(c, py_add(p22, q22));
  return matrix(std::move(a), b, b, std::move(c));
}

std::expected<CvUpdate, PyError> cv_update(const PyValue& P, const PyValue& r) {
  NUVO_TRY(p11, cv_entry(P, 0, 0));
  NUVO_TRY(p12, cv_entry(P, 0, 1));
  NUVO_TRY(p22, cv_entry(P, 1, 1));
  NUVO_TRY(S, py_add(p11, r));
  NUVO_TRY(k1, py_truediv(p11, S));
  NUVO_TRY(k2, py_truediv(p12, S));
  NUVO_TRY(u11, filtered_variance(k1, p11, r));
  NUVO_TRY(u12, filtered_covariance(k1, k2, p12, r));
  NUVO_TRY(u21, filtered_covariance(k1, k2, p12, r));
  NUVO_TRY(taken, py_mul(k2, p12));
  NUVO_TRY(u22, py_sub(p22, taken));
  return CvUpdate{matrix(std::move(u11), std::move(u12), std::move(u21), std::move(u22)), std::move(k1), std::move(k2)};
}

}  // namespace time_series
