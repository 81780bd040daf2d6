/*
 * Expands an ARMA model into its first K weights in either direction. The psi side reuses
 * psi_recursion; the pi side divides phi(L) by theta(L) term by term with the same lagged_sum.
 * Both check the coefficient lists before the weight count, whose lower limit of 1 guarantees a
 * first weight to report.
 */
#include "procedures/arma_theory/representations.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "procedures/lag_polynomials.h"
#include "procedures/arma_theory/weights.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"

namespace time_series {

using namespace nuvo;

namespace {

PyResult check_weight_count(const PyValue& K) {
  return check_whole(K, make_str("the number of weights K"), make_int(1), make_int(500));
}

}  // namespace

PyResult psi_weights(PyValue phi, PyValue theta, PyValue K) {
  NUVO_TRY(lists, check_arma(phi, theta, false));
  phi = seq_view(lists)[0];
  theta = seq_view(lists)[1];
  NUVO_TRY(count, check_weight_count(K));
  NUVO_TRY(w, psi_recursion(phi, theta, count));
  // The recursion returns count + 1 items, psi_0 included; the slice drops that one.
  NUVO_TRY(psi, py_slice(w, 1, std::nullopt));
  NUVO_TRY(psi1, py_getitem(psi, make_int(0)));
  return outputs({{"psi", psi}, {"psi1", psi1}});
}

PyResult pi_weights(PyValue phi, PyValue theta, PyValue K) {
  // Dividing by theta(L) needs an invertible MA part, hence true here where psi_weights passes
  // false.
  NUVO_TRY(lists, check_arma(phi, theta, true));
  phi = seq_view(lists)[0];
  theta = seq_view(lists)[1];
  NUVO_TRY(count, check_weight_count(K));
  NUVO_TRY(p, py_len(phi));
  const std::vector<PyValue>& ar = seq_items(phi);
  // c_j of c(L) theta(L) = phi(L): c_0 = 1, c_j = [-phi_j] - sum_i theta_i c_(j-i).
  std::vector<PyValue> c = {make_float(1.0)};
  for (std::int64_t j = 1; j <= count.as_int(); ++j) {
    NUVO_TRY(has_phi, py_le(make_int(j), p));
    PyValue a = make_float(0.0);
    if (has_phi) {
      NUVO_TRY(minus_phi, py_neg(ar[static_cast<std::size_t>(j - 1)]));
      a = std::move(minus_phi);
    }
    // For phi = 0.5 and theta = 0.4, c_1 = -0.5 - 0.4 = -0.9 and c_2 = 0 - 0.4 * -0.9 = 0.36, so
    // pi_1 = 0.9 and pi_2 = -0.36.
    NUVO_TRY(s, lagged_sum(seq_items(theta), c, static_cast<std::size_t>(j)));
    NUVO_TRY(c_j, py_sub(a, s));
    c.push_back(std::move(c_j));
  }
  std::vector<PyValue> pi;
  for (std::size_t j = 1; j < c.size(); ++j) {
    NUVO_TRY(pi_j, py_neg(c[j]));
    pi.push_back(std::move(pi_j));
  }
  const PyValue list = make_list(std::move(pi));
  NUVO_TRY(pi1, py_getitem(list, make_int(0)));
  return outputs({{"pi", list}, {"pi1", pi1}});
}

}  // namespace time_series
