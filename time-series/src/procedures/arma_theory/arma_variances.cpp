/*
 * Computes second moments of an ARMA process in three stages: check the inputs, run the shared
 * recursions of weights.h, then test the results against the double range before they leave. Both
 * functions use the lists that check_arma returns in place of the caller's, because the recursions
 * validate nothing.
 */
#include "procedures/arma_theory/arma_variances.h"

#include <vector>

#include "procedures/lag_polynomials.h"
#include "procedures/arma_theory/weights.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

PyResult arma_variance(PyValue phi, PyValue theta, PyValue sigma2) {
  NUVO_TRY(lists, check_arma(phi, theta, false));
  phi = seq_view(lists)[0];
  theta = seq_view(lists)[1];
  NUVO_TRY(variance, check_positive(sigma2, make_str("the innovation variance")));
  // Asking for lag 1 is the smallest request arma_autocov takes, and yields just the two values
  // needed.
  NUVO_TRY(g, arma_autocov(phi, theta, variance, make_int(1)));
  NUVO_TRY(gamma0, py_getitem(g, make_int(0)));
  NUVO_TRY(gamma1, py_getitem(g, make_int(1)));
  return in_double_range(outputs({{"gamma0", gamma0}, {"gamma1", gamma1}}),
                         too_large_to_compute("the MA coefficients theta and the innovation variance"));
}

PyResult forecast_error_variance(PyValue phi, PyValue theta, PyValue sigma2, PyValue h) {
  NUVO_TRY(lists, check_arma(phi, theta, false));
  phi = seq_view(lists)[0];
  theta = seq_view(lists)[1];
  NUVO_TRY(innovation, check_positive(sigma2, make_str("the innovation variance")));
  NUVO_TRY(horizon, check_whole(h, make_str("the horizon h"), make_int(1), make_int(1000)));
  // An h-step error gathers psi_0 to psi_(h-1). For phi = 0.5, no theta and h = 3 the squares 1,
  // 0.25 and 0.0625 sum to 1.3125; h = 1 leaves sigma2 itself.
  NUVO_TRY(last, py_sub(horizon, make_int(1)));
  NUVO_TRY(psi, psi_recursion(phi, theta, last));
  std::vector<PyValue> squares;
  for (const PyValue& psi_j : seq_view(psi)) {
    NUVO_TRY(square, py_mul(psi_j, psi_j));
    squares.push_back(std::move(square));
  }
  NUVO_TRY(s, py_fsum(make_list(std::move(squares))));
  NUVO_TRY(variance, py_mul(innovation, s));
  NUVO_TRY(sd, math_call("sqrt", variance));
  return in_double_range(outputs({{"variance", variance}, {"sd", sd}}),
                         too_large_to_compute("the MA coefficients theta and the innovation variance"));
}

}  // namespace time_series
