/*
 * Evaluates textbook formulas for two small models directly from scalar coefficients, without the
 * general ARMA recursions. Each function checks its coefficient first, then the lag count, and
 * only then computes. Bad input and overflow come back as errors with a sentence for the user.
 */
#include "procedures/arma_theory/closed_forms.h"

#include <cstdint>
#include <span>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

PyResult arma11_theoretical_acf(PyValue phi, PyValue theta, PyValue K) {
  NUVO_ASSIGN(phi, check_finite(phi, make_str("phi")));
  NUVO_ASSIGN(theta, check_finite(theta, make_str("theta")));
  const PyValue one = make_int(1);
  NUVO_TRY(magnitude, py_abs(phi));
  NUVO_TRY(stationary, py_lt(magnitude, one));
  if (!stationary) return refuse("|phi| must be less than 1 (stationarity)");
  NUVO_TRY(lags, check_whole(K, make_str("the number of lags K"), one, make_int(200)));
  // (1 + phi theta)(phi + theta)
  NUVO_TRY(t, py_mul(phi, theta));
  NUVO_TRY(a, py_add(one, t));
  NUVO_TRY(b, py_add(phi, theta));
  NUVO_TRY(num, py_mul(a, b));
  // (1 + 2 phi theta) + theta theta
  NUVO_TRY(c, py_mul(make_int(2), phi));
  NUVO_TRY(d, py_mul(c, theta));
  NUVO_TRY(e, py_add(one, d));
  NUVO_TRY(f, py_mul(theta, theta));
  // Rearranged, the denominator is (phi + theta)^2 + (1 - phi^2), which is above 0 once |phi| < 1;
  // the stationarity test therefore has to come before the division.
  NUVO_TRY(den, py_add(e, f));
  // For |theta| past 1e154 both products leave the float range: inf / inf.
  NUVO_CHECK(check_in_double_range(make_tuple({num, den}), "theta is too large for this computation in double precision"));
  // With phi = 0.5 and theta = 0.4 this is 1.2 * 0.9 / 1.56, about 0.692.
  NUVO_TRY(rho1, py_truediv(num, den));
  const PyValue acf = make_list({rho1});
  // rho_1 is already in the list, so K = 1 adds nothing more.
  NUVO_TRY(remaining, py_sub(lags, one));
  NUVO_TRY(count, to_index(remaining));
  for (std::int64_t i = 0; i < count; ++i) {
    // Each append changes the list behind acf, so position -1 is the lag computed just before.
    NUVO_TRY(previous, py_getitem(acf, make_int(-1)));
    NUVO_TRY(next, py_mul(phi, previous));
    NUVO_CHECK(call_method(acf, "append", std::span(&next, 1)));
  }
  return outputs({{"acf", acf}, {"rho1", rho1}});
}

PyResult ma1_theoretical_pacf(PyValue theta, PyValue K) {
  NUVO_ASSIGN(theta, check_finite(theta, make_str("theta")));
  const PyValue one = make_int(1);
  NUVO_TRY(magnitude, py_abs(theta));
  // At |theta| = 1 both 1 - theta^2 and 1 - theta^(2(k+1)) are 0, and the quotient would be 0 / 0.
  if (values_equal(magnitude, one))
    return refuse("|theta| = 1 is not allowed (the partial autocorrelations do not decay)");
  NUVO_TRY(lags, check_whole(K, make_str("the number of lags K"), one, make_int(500)));
  NUVO_TRY(minus_theta, py_neg(theta));
  std::vector<PyValue> pacf;
  for (std::int64_t k = 1; k <= lags.as_int(); ++k) {
    const PyValue lag = make_int(k);
    // The sign is applied after the power: for theta = 0.5 and k = 1 the power is -0.5 and a is
    // 0.5. Then b = 0.75, d = 1 - 0.5^4 = 0.9375 and phi_11 = 0.4.
    NUVO_TRY(power, py_pow(minus_theta, lag));
    NUVO_TRY(a, py_neg(power));
    NUVO_TRY(theta_squared, py_mul(theta, theta));
    NUVO_TRY(b, py_sub(one, theta_squared));
    NUVO_TRY(next_lag, py_add(lag, one));
    NUVO_TRY(e, py_mul(make_int(2), next_lag));
    // For |theta| > 1 this power is the first to leave the float range; the
    // user can ask for fewer lags or use 1/theta, so a sentence, not a defect.
    PyResult theta_e_result = py_pow(theta, e);
    // Just the overflow is reworded here; another error passes on unchanged through the NUVO_TRY
    // below.
    if (!theta_e_result && theta_e_result.error().kind == ErrorKind::Overflow)
      return refuse(
          "the powers of theta leave the float range at this number of lags (1/theta has the same "
          "partial autocorrelations)");
    NUVO_TRY(theta_e, std::move(theta_e_result));
    NUVO_TRY(d, py_sub(one, theta_e));
    NUVO_TRY(ab, py_mul(a, b));
    NUVO_TRY(quotient, py_truediv(ab, d));
    NUVO_TRY(phi_kk, round12(quotient));
    pacf.push_back(std::move(phi_kk));
  }
  const PyValue list = make_list(std::move(pacf));
  NUVO_TRY(pacf1, py_getitem(list, make_int(0)));
  return outputs({{"pacf", list}, {"pacf1", pacf1}});
}

}  // namespace time_series
