/*
 * Seeds a list with the autocorrelations at lags 0 and 1, then extends it with each later lag from
 * the last two entries. Coefficients are checked first, then stationarity, then K, so the earliest
 * failure decides the refusal. Lag 0 only feeds the recursion and is cut from the answer.
 */
#include "procedures/ar_models/ar2_acf.h"

#include <cstdint>
#include <span>

#include "procedures/lag_polynomials.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/convert.h"
#include "py/methods.h"

namespace time_series {

using namespace nuvo;

PyResult ar2_theoretical_acf(PyValue phi1, PyValue phi2, PyValue K) {
  NUVO_TRY(a1, check_finite(phi1, make_str("phi1")));
  NUVO_TRY(a2, check_finite(phi2, make_str("phi2")));
  // Tested before K is looked at.
  NUVO_TRY(stationary, is_stationary_poly(make_list({a1, a2})));
  if (!truthy(stationary)) return refuse("the AR(2) process must be stationary");
  NUVO_TRY(lags, check_whole(K, make_str("the number of lags K"), make_int(1), make_int(500)));
  // Stationarity keeps phi2 below 1, so this divisor cannot be zero.
  NUVO_TRY(pull, py_sub(make_int(1), a2));
  NUVO_TRY(rho1, py_truediv(a1, pull));
  const PyValue rho = make_list({make_float(1.0), rho1});
  NUVO_TRY(stop, py_add(lags, make_int(1)));
  NUVO_TRY(last_k, to_index(stop));
  // K = 1 skips the loop. For phi1 = 0.4 and phi2 = 0.2, rho1 is 0.4 / 0.8 = 0.5 and lag 2 is 0.4
  // * 0.5 + 0.2 * 1 = 0.4.
  for (std::int64_t k = 2; k < last_k; ++k) {
    NUVO_TRY(previous, py_getitem(rho, make_int(-1)));
    NUVO_TRY(near, py_mul(a1, previous));
    NUVO_TRY(before, py_getitem(rho, make_int(-2)));
    NUVO_TRY(far, py_mul(a2, before));
    NUVO_TRY(next, py_add(near, far));
    NUVO_CHECK(call_method(rho, "append", std::span(&next, 1)));
  }
  NUVO_TRY(slice_stop, py_add(lags, make_int(1)));
  NUVO_TRY(acf, slice(rho, make_int(1), slice_stop));
  NUVO_TRY(first, py_getitem(rho, make_int(1)));
  return outputs({{"acf", acf}, {"rho1", first}});
}

}  // namespace time_series
