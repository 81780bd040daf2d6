/*
 * Turns ARMA coefficients into psi weights and exact autocovariances. arma_autocov first gets the
 * psi weights, forms the MA side of the equations from them, solves a linear system for the lags
 * that depend on each other, and extends the rest by recursion. lagged_sum is the step shared by
 * both recursions.
 */
#include "procedures/arma_theory/weights.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "procedures/linear_solve.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

namespace {

// The equations gamma_k - sum_i phi_i gamma_|k-i| for k = 0 .. p, as rows.
PyResult autocov_system(const std::vector<PyValue>& phi) {
  const std::size_t p = phi.size();
  std::vector<PyValue> rows;
  for (std::size_t k = 0; k <= p; ++k) {
    std::vector<PyValue> row(p + 1, make_float(0.0));
    NUVO_TRY(diagonal, py_iadd(row[k], make_float(1.0)));
    row[k] = std::move(diagonal);
    for (std::size_t i = 1; i <= p; ++i) {
      // Autocovariances are even in the lag, so k - i folds to its absolute value. Several terms
      // can share a column, which is why entries are subtracted from and not assigned: for p = 2
      // the row k = 1 is [-phi_1, 1 - phi_2, 0].
      const std::size_t column = k >= i ? k - i : i - k;
      NUVO_TRY(entry, py_sub(row[column], phi[i - 1]));
      row[column] = std::move(entry);
    }
    rows.push_back(make_list(std::move(row)));
  }
  return make_list(std::move(rows));
}

}  // namespace

PyResult lagged_sum(const std::vector<PyValue>& coefficients, const std::vector<PyValue>& past, std::size_t at) {
  std::vector<PyValue> products;
  // The smaller bound keeps at - i from going below 0. `past` must already hold `at` items; no
  // terms give a sum of 0.
  for (std::size_t i = 1; i <= std::min(at, coefficients.size()); ++i) {
    NUVO_TRY(product, py_mul(coefficients[i - 1], past[at - i]));
    products.push_back(std::move(product));
  }
  return py_fsum(make_list(std::move(products)));
}

PyResult psi_recursion(const PyValue& phi, const PyValue& theta, const PyValue& n) {
  NUVO_TRY(bound, py_add(n, make_int(1)));
  NUVO_TRY(stop, to_index(bound));
  const std::vector<PyValue>& ar = seq_items(phi);
  const std::vector<PyValue>& ma = seq_items(theta);
  NUVO_TRY(q, py_len(theta));
  std::vector<PyValue> psi = {make_float(1.0)};
  for (std::int64_t j = 1; j < stop; ++j) {
    NUVO_TRY(has_theta, py_le(make_int(j), q));
    const PyValue v = has_theta ? ma[static_cast<std::size_t>(j - 1)] : make_float(0.0);
    NUVO_TRY(s, lagged_sum(ar, psi, static_cast<std::size_t>(j)));
    NUVO_TRY(psi_j, py_add(v, s));
    psi.push_back(std::move(psi_j));
  }
  return make_list(std::move(psi));
}

PyResult arma_autocov(const PyValue& phi, const PyValue& theta, const PyValue& sigma2, const PyValue& K) {
  const std::vector<PyValue>& ar = seq_items(phi);
  const std::size_t p = ar.size();
  const std::size_t q = seq_items(theta).size();
  std::vector<PyValue> th = {make_float(1.0)};
  th.insert(th.end(), seq_items(theta).begin(), seq_items(theta).end());
  // The sums below use psi[j - k] with j at most q, so weights up to psi_q are enough.
  NUVO_TRY(psi_list, psi_recursion(phi, theta, make_int(static_cast<std::int64_t>(q))));
  const std::vector<PyValue>& psi = seq_items(psi_list);
  NUVO_TRY(lags, to_index(K));
  const std::size_t last = static_cast<std::size_t>(lags);

  std::vector<PyValue> c;
  for (std::size_t k = 0; k <= std::max(p, q) + last + 1; ++k) {
    std::vector<PyValue> products;
    // Past k = q this loop is empty and c_k is 0. For phi = 0.5, theta = 0.4 and sigma2 = 1, c_0 =
    // 1 + 0.4 * 0.9 = 1.36 and c_1 = 0.4.
    for (std::size_t j = k; j <= q; ++j) {
      NUVO_TRY(product, py_mul(th[j], psi[j - k]));
      products.push_back(std::move(product));
    }
    NUVO_TRY(s, py_fsum(make_list(std::move(products))));
    NUVO_TRY(c_k, py_mul(sigma2, s));
    c.push_back(std::move(c_k));
  }

  std::vector<PyValue> g;
  if (p > 0) {
    NUVO_TRY(A, autocov_system(ar));
    const PyValue b = make_list(std::vector<PyValue>(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(p + 1)));
    // With the numbers above, the two equations give gamma_0 = 2.08 and gamma_1 = 1.44.
    NUVO_TRY(solved, solve_linear(A, b));
    g = seq_items(solved);
  } else {
    // Without an AR part gamma_k is c_k itself; the loop below then adds c_k to an empty sum.
    g = {c[0]};
  }
  for (std::size_t k = g.size(); k <= last; ++k) {
    NUVO_TRY(s, lagged_sum(ar, g, k));
    NUVO_TRY(gamma_k, py_add(s, c[k]));
    g.push_back(std::move(gamma_k));
  }
  // The solver yields p + 1 values, more than asked for when p > K: with p = 3 and K = 1, four are
  // cut to two.
  g.resize(last + 1);
  return make_list(std::move(g));
}

}  // namespace time_series
