#include "procedures/least_squares.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "procedures/segment_costs.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/iter.h"
#include "py/power.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

PyError collinear() { return value_error("the regressors are collinear"); }

// One entry of a working vector (no column) or of a column of a working
// matrix, read and written through the runtime's subscripts.
struct Entries {
  const PyValue& target;
  std::optional<std::int64_t> column;

  PyResult get(std::int64_t i) const {
    NUVO_TRY(item, py_getitem(target, make_int(i)));
    if (!column) return item;
    return py_getitem(item, make_int(*column));
  }
  std::expected<void, PyError> set(std::int64_t i, PyValue value) const {
    if (!column) return py_setitem(target, make_int(i), std::move(value));
    NUVO_TRY(row, py_getitem(target, make_int(i)));
    return py_setitem(row, make_int(*column), std::move(value));
  }
};

// fsum of a[i] * b[i] for i in [from, to).
PyResult dot(const Entries& a, const Entries& b, std::int64_t from, std::int64_t to) {
  std::vector<PyValue> products;
  for (std::int64_t i = from; i < to; ++i) {
    NUVO_TRY(x, a.get(i));
    NUVO_TRY(y, b.get(i));
    NUVO_TRY(product, py_mul(x, y));
    products.push_back(std::move(product));
  }
  return py_fsum(make_list(std::move(products)));
}

// fsum of e[i] ** 2 for i in [from, to).
PyResult sum_of_squares(const Entries& e, std::int64_t from, std::int64_t to) {
  std::vector<PyValue> squares;
  for (std::int64_t i = from; i < to; ++i) {
    NUVO_TRY(x, e.get(i));
    NUVO_TRY(square, py_pow(x, make_int(2)));
    squares.push_back(std::move(square));
  }
  return py_fsum(make_list(std::move(squares)));
}

// The reflection I - 2 v v^T / vv applied to rows k.. of one column.
std::expected<void, PyError> reflect(const Entries& column, const Entries& v, const PyValue& vv,
                                     std::int64_t k, std::int64_t n) {
  NUVO_TRY(s, dot(v, column, k, n));
  NUVO_TRY(twice, py_mul(make_int(2), s));
  NUVO_TRY(f, py_truediv(twice, vv));
  for (std::int64_t i = k; i < n; ++i) {
    NUVO_TRY(old, column.get(i));
    NUVO_TRY(vi, v.get(i));
    NUVO_TRY(step, py_mul(f, vi));
    NUVO_TRY(updated, py_sub(old, step));
    NUVO_CHECK(column.set(i, std::move(updated)));
  }
  return {};
}

// x[i] = (rhs[i] - fsum(R[i][j] * x[j] for j > i)) / R[i][i], for i = p - 1
// down to 0 (the bound formed with the runtime's int 1).
std::expected<void, PyError> back_substitute(const PyValue& R, const PyValue& p_value,
                                             const Entries& rhs, const Entries& x) {
  NUVO_TRY(last_value, py_sub(p_value, make_int(1)));
  NUVO_TRY(last, to_index(last_value));
  for (std::int64_t i = last; i >= 0; --i) {
    NUVO_TRY(row, py_getitem(R, make_int(i)));
    NUVO_TRY(s, dot(Entries{row, std::nullopt}, x, i + 1, last + 1));
    NUVO_TRY(r, rhs.get(i));
    NUVO_TRY(numerator, py_sub(r, s));
    NUVO_TRY(diagonal, py_getitem(row, make_int(i)));
    NUVO_TRY(xi, py_truediv(numerator, diagonal));
    NUVO_CHECK(x.set(i, std::move(xi)));
  }
  return {};
}

// [0.0] * n, one counted multiplication.
PyResult zeros(const PyValue& n) { return py_mul(make_list({make_float(0.0)}), n); }

// The new list of float(item) for the items of a row.
PyResult float_row(const PyValue& row) { return py_map(float_function(), row); }

}  // namespace

PyResult least_squares(const PyValue& X, const PyValue& y) {
  NUVO_TRY(n_value, py_len(X));
  NUVO_TRY(first, py_getitem(X, make_int(0)));
  NUVO_TRY(p_value, py_len(first));
  NUVO_TRY(too_few, py_le(n_value, p_value));
  if (too_few) return std::unexpected(value_error("too few observations for the regression"));
  NUVO_TRY(n, to_index(n_value));
  NUVO_TRY(p, to_index(p_value));

  std::vector<PyValue> rows;
  NUVO_TRY(x_rows, py_iter(X));
  while (std::optional<PyValue> row = iter_next(x_rows)) {
    NUVO_TRY(floats, float_row(*row));
    rows.push_back(std::move(floats));
  }
  const PyValue A = make_list(std::move(rows));
  NUVO_TRY(b, float_row(y));
  const PyValue zero = make_int(0);

  // Householder reduction: A becomes R, b becomes Q^T y.
  for (std::int64_t k = 0; k < p; ++k) {
    const Entries column_k{A, k};
    NUVO_TRY(norm_squared, sum_of_squares(column_k, k, n));
    NUVO_TRY(norm, math_call("sqrt", norm_squared));
    if (values_equal(norm, zero)) return std::unexpected(collinear());
    NUVO_TRY(akk, column_k.get(k));
    NUVO_TRY(nonnegative, py_le(zero, akk));
    PyValue alpha = norm;
    if (nonnegative) {
      NUVO_TRY(negated, py_neg(norm));
      alpha = std::move(negated);
    }
    NUVO_TRY(v, zeros(n_value));
    const Entries v_entries{v, std::nullopt};
    NUVO_TRY(vk, py_sub(akk, alpha));
    NUVO_CHECK(v_entries.set(k, std::move(vk)));
    for (std::int64_t i = k + 1; i < n; ++i) {
      NUVO_TRY(aik, column_k.get(i));
      NUVO_CHECK(v_entries.set(i, std::move(aik)));
    }
    NUVO_TRY(vv, sum_of_squares(v_entries, k, n));
    if (values_equal(vv, zero)) continue;
    for (std::int64_t j = k; j < p; ++j) NUVO_CHECK(reflect(Entries{A, j}, v_entries, vv, k, n));
    NUVO_CHECK(reflect(Entries{b, std::nullopt}, v_entries, vv, k, n));
  }

  // Rank test relative to the largest diagonal magnitude of R.
  std::vector<PyValue> magnitudes;
  for (std::int64_t i = 0; i < p; ++i) {
    NUVO_TRY(rii, (Entries{A, i}.get(i)));
    NUVO_TRY(magnitude, py_abs(rii));
    magnitudes.push_back(std::move(magnitude));
  }
  const PyValue max_args[] = {make_list(magnitudes)};
  NUVO_TRY(scale, py_min_max(max_args, true));
  std::vector<bool> small;
  for (const PyValue& magnitude : magnitudes) {
    NUVO_TRY(tolerance, py_mul(make_float(1e-11), scale));
    NUVO_TRY(below, py_le(magnitude, tolerance));
    small.push_back(below);
  }
  for (bool s : small)
    if (s) return std::unexpected(collinear());

  NUVO_TRY(beta, zeros(p_value));
  NUVO_CHECK(back_substitute(A, p_value, Entries{b, std::nullopt}, Entries{beta, std::nullopt}));

  // R^-1 column by column, then d[i] = sum_j R^-1[i][j] ** 2.
  std::vector<PyValue> inverse_rows;
  for (std::int64_t i = 0; i < p; ++i) {
    NUVO_TRY(row, zeros(p_value));
    inverse_rows.push_back(std::move(row));
  }
  const PyValue Rinv = make_list(std::move(inverse_rows));
  for (std::int64_t c = 0; c < p; ++c) {
    std::vector<PyValue> unit;
    for (std::int64_t i = 0; i < p; ++i) unit.push_back(make_float(i == c ? 1.0 : 0.0));
    const PyValue e = make_list(std::move(unit));
    NUVO_CHECK(back_substitute(A, p_value, Entries{e, std::nullopt}, Entries{Rinv, c}));
  }
  std::vector<PyValue> d;
  for (std::int64_t i = 0; i < p; ++i) {
    NUVO_TRY(row, py_getitem(Rinv, make_int(i)));
    NUVO_TRY(sum, sum_of_squares(Entries{row, std::nullopt}, 0, p));
    d.push_back(std::move(sum));
  }

  // Residuals from the caller's own values.
  std::vector<PyValue> resid;
  for (std::int64_t i = 0; i < n; ++i) {
    NUVO_TRY(yi, py_getitem(y, make_int(i)));
    NUVO_TRY(row, py_getitem(X, make_int(i)));
    NUVO_TRY(fitted, dot(Entries{row, std::nullopt}, Entries{beta, std::nullopt}, 0, p));
    NUVO_TRY(r, py_sub(yi, fitted));
    resid.push_back(std::move(r));
  }
  return make_tuple({std::move(beta), make_list(std::move(resid)), make_list(std::move(d))});
}

}  // namespace time_series
