/*
 * Solves a square system in two passes over one augmented matrix M, whose column n holds the right
 * side. The forward pass picks a pivot row for each column, swaps it into place and clears the
 * entries below it; the backward pass then fills x from the last unknown to the first. Both passes
 * reach the numbers through runtime calls on nested lists, and the first error ends the solve.
 */
#include "procedures/linear_solve.h"

#include <utility>

#include "procedures/float_function.h"
#include "procedures/range_list.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

namespace {

PyResult cell(const PyValue& rows, std::int64_t i, std::int64_t j) {
  NUVO_TRY(row, py_getitem(rows, make_int(i)));
  return py_getitem(row, make_int(j));
}

std::expected<void, PyError> set_cell(const PyValue& rows, std::int64_t i, std::int64_t j,
                                      PyValue value) {
  // The row is the list held in M, not a copy, so writing to it changes M without storing the row
  // back.
  NUVO_TRY(row, py_getitem(rows, make_int(i)));
  return py_setitem(row, make_int(j), std::move(value));
}

// Row k.. of column k with the largest |M[i][k]|, the first of equal ones.
// A NaN magnitude never replaces the best, and is never replaced as the first.
std::expected<std::int64_t, PyError> pivot_row(const PyValue& M, std::int64_t k, std::int64_t n) {
  const auto pivot_key = [&](const PyValue& i) -> PyResult {
    NUVO_TRY(entry, cell(M, i.as_int(), k));
    return py_abs(entry);
  };
  // The rows k to n - 1, never empty because the caller keeps k < n.
  const std::vector<PyValue> candidates = range_list(1, k, n);
  PyValue best = candidates.front();
  NUVO_TRY(best_key, pivot_key(best));
  for (std::size_t c = 1; c < candidates.size(); ++c) {
    NUVO_TRY(key, pivot_key(candidates[c]));
    NUVO_TRY(larger, py_lt(best_key, key));
    if (larger) {
      best = candidates[c];
      best_key = std::move(key);
    }
  }
  return best.as_int();
}

}  // namespace

PyResult solve_linear(const PyValue& A, const PyValue& b) {
  NUVO_TRY(n_value, py_len(A));
  NUVO_TRY(n, to_index(n_value));
  const PyValue to_float = float_function();

  // M = [list(map(float, A[i])) + [float(b[i])] for each row i].
  std::vector<PyValue> rows;
  for (std::int64_t i = 0; i < n; ++i) {
    NUVO_TRY(row, py_getitem(A, make_int(i)));
    NUVO_TRY(floats, py_map(to_float, row));
    NUVO_TRY(bi, py_getitem(b, make_int(i)));
    NUVO_TRY(rhs, py_float(bi));
    // The sum is a new list, so the elimination never writes to a row of A.
    NUVO_TRY(augmented, py_add(floats, make_list({std::move(rhs)})));
    rows.push_back(std::move(augmented));
  }
  const PyValue M = make_list(std::move(rows));

  for (std::int64_t k = 0; k < n; ++k) {
    NUVO_TRY(piv, pivot_row(M, k, n));
    NUVO_TRY(pivot, cell(M, piv, k));
    NUVO_TRY(magnitude, py_abs(pivot));
    NUVO_TRY(singular, py_lt(magnitude, make_float(1e-300)));
    if (singular) return std::unexpected(value_error("the linear system is singular"));
    // Both rows are fetched before either is stored, or one would be lost. With piv == k the swap
    // changes nothing.
    NUVO_TRY(pivot_row_list, py_getitem(M, make_int(piv)));
    NUVO_TRY(row_k, py_getitem(M, make_int(k)));
    NUVO_CHECK(py_setitem(M, make_int(k), std::move(pivot_row_list)));
    NUVO_CHECK(py_setitem(M, make_int(piv), std::move(row_k)));
    for (std::int64_t r = k + 1; r < n; ++r) {
      NUVO_TRY(mrk, cell(M, r, k));
      NUVO_TRY(mkk, cell(M, k, k));
      NUVO_TRY(f, py_truediv(mrk, mkk));
      if (!truthy(f)) continue;  // nothing to eliminate in this row
      // f is computed beforehand because c = k overwrites M[r][k]. The bound includes n so that
      // the right side is updated too. With rows [4, 3, 7] and [2, 1, 3], f is 0.5 and the second
      // becomes [0, -0.5, -0.5].
      for (std::int64_t c = k; c <= n; ++c) {
        NUVO_TRY(old, cell(M, r, c));
        NUVO_TRY(mkc, cell(M, k, c));
        NUVO_TRY(step, py_mul(f, mkc));
        NUVO_TRY(updated, py_sub(old, step));
        NUVO_CHECK(set_cell(M, r, c, std::move(updated)));
      }
    }
  }

  NUVO_TRY(x, py_mul(make_list({make_float(0.0)}), n_value));
  NUVO_TRY(last_value, py_sub(n_value, make_int(1)));
  NUVO_TRY(last, to_index(last_value));
  // Going downwards, each x[j] with j > i is already final when row i reads it. The rows above
  // give x[1] = -0.5 / -0.5 = 1, then x[0] = (7 - 3 * 1) / 4 = 1. For n = 0, last is -1 and the
  // empty x is returned.
  for (std::int64_t i = last; i >= 0; --i) {
    std::vector<PyValue> products;
    for (std::int64_t j = i + 1; j < n; ++j) {
      NUVO_TRY(mij, cell(M, i, j));
      NUVO_TRY(xj, py_getitem(x, make_int(j)));
      NUVO_TRY(product, py_mul(mij, xj));
      products.push_back(std::move(product));
    }
    NUVO_TRY(s, py_fsum(make_list(std::move(products))));
    NUVO_TRY(rhs, cell(M, i, n));
    NUVO_TRY(numerator, py_sub(rhs, s));
    NUVO_TRY(diagonal, cell(M, i, i));
    NUVO_TRY(xi, py_truediv(numerator, diagonal));
    NUVO_CHECK(py_setitem(x, make_int(i), std::move(xi)));
  }
  return x;
}

}  // namespace time_series
