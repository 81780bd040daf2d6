/*
 * Turns the autocovariances implied by ARMA coefficients into autocorrelations or partial
 * autocorrelations. Each procedure validates its coefficient lists before the lag count, then
 * works on the lists that check_arma returns. Dividing by the lag 0 value gives the correlations,
 * which are either the answer itself or the input of the Durbin-Levinson recursion.
 */
#include "procedures/arma_theory/arma_correlations.h"

#include <cstddef>
#include <vector>

#include "procedures/lag_polynomials.h"
#include "procedures/arma_theory/weights.h"
#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "py/arith.h"
#include "py/builtins.h"

namespace time_series {

using namespace nuvo;

namespace {

PyResult check_lags(const PyValue& K) {
  return check_whole(K, make_str("the number of lags K"), make_int(1), make_int(200));
}

// [gamma_k / gamma_0 for the lags from `first` on]; gamma_0 is read afresh
// for every quotient.
PyResult over_variance(const PyValue& gamma, std::size_t first) {
  // Past the float range every quotient would be inf / inf.
  NUVO_CHECK(check_in_double_range(gamma, too_large_to_compute("the MA coefficients theta")));
  std::vector<PyValue> rho;
  const nuvo::SeqView items = seq_view(gamma);
  // With gamma = [1.25, 0.5], starting at 1 gives [0.4] and starting at 0 gives [1.0, 0.4].
  for (std::size_t k = first; k < items.size(); ++k) {
    NUVO_TRY(gamma_0, py_getitem(gamma, make_int(0)));
    NUVO_TRY(rho_k, py_truediv(items[k], gamma_0));
    rho.push_back(std::move(rho_k));
  }
  return make_list(std::move(rho));
}

// The answer of both autocorrelation procedures from their (trimmed) lists.
PyResult acf_outputs(const PyValue& phi, const PyValue& theta, const PyValue& K) {
  // The innovation variance is set to 1.0 because a common scale cancels in the quotients.
  NUVO_TRY(gamma, arma_autocov(phi, theta, make_float(1.0), K));
  // Lag 0 is left out, so index 0 of acf is lag 1.
  NUVO_TRY(acf, over_variance(gamma, 1));
  NUVO_TRY(rho1, py_getitem(acf, make_int(0)));
  return outputs({{"acf", acf}, {"rho1", rho1}});
}

}  // namespace

PyResult arma_theoretical_acf(PyValue phi, PyValue theta, PyValue K) {
  NUVO_TRY(lists, check_arma(phi, theta, false));
  phi = seq_view(lists)[0];
  theta = seq_view(lists)[1];
  NUVO_TRY(lags, check_lags(K));
  return acf_outputs(phi, theta, lags);
}

PyResult ma_theoretical_acf(PyValue theta, PyValue K) {
  NUVO_TRY(lists, check_arma(make_list({}), theta, false));
  // q is the length of theta as the caller passed it, not of the trimmed list.
  NUVO_TRY(q, py_len(theta));
  PyValue lags;
  if (K.is(Kind::None)) {
    // By default one lag past q is shown, where the autocorrelation of an MA(q) process has
    // dropped to zero; two coefficients give 3 lags.
    NUVO_ASSIGN(lags, py_add(q, make_int(1)));
  } else {
    NUVO_ASSIGN(lags, check_lags(K));
  }
  return acf_outputs(make_list({}), seq_view(lists)[1], lags);
}

PyResult arma_theoretical_pacf(PyValue phi, PyValue theta, PyValue K) {
  NUVO_TRY(lists, check_arma(phi, theta, false));
  phi = seq_view(lists)[0];
  theta = seq_view(lists)[1];
  NUVO_TRY(lags, check_lags(K));
  NUVO_TRY(gamma, arma_autocov(phi, theta, make_float(1.0), lags));
  // Lag 0 stays in here, since the recursion expects r to begin with the 1 at lag 0.
  NUVO_TRY(r, over_variance(gamma, 0));
  NUVO_TRY(recursion, durbin_levinson(r, lags));
  const PyValue pacf = seq_view(recursion)[1];
  NUVO_TRY(pacf1, py_getitem(pacf, make_int(0)));
  return outputs({{"pacf", pacf}, {"pacf1", pacf1}});
}

}  // namespace time_series
