#include "procedures/least_squares.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "panic.h"
#include "procedures/body_support.h"
#include "procedures/float_arith.h"
#include "procedures/float_function.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/iter.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

namespace {

PyError collinear() { return value_error("the regressors are collinear"); }

// fsum of a[i] * b[i]: one counted product each.
std::expected<double, PyError> dot(std::span<const double> a, std::span<const double> b,
                                   std::vector<double>& scratch) {
  scratch.resize(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) scratch[i] = a[i] * b[i];
  NUVO_CHECK(charge_steps(a.size()));
  return float_fsum(scratch);
}

// fsum of e[i] ** 2 (powers count no step); the squares stay in `squares`.
std::expected<double, PyError> sum_of_squares(std::span<const double> e, std::vector<double>& squares) {
  squares.resize(e.size());
  if (float_squares(e, squares) < e.size()) return std::unexpected(overflow_error());
  return float_fsum(squares);
}

// The reflection I - 2 v v^T / vv applied to one column from row k on
// (`column` and `v` both start at row k).
std::expected<void, PyError> reflect(std::span<double> column, std::span<const double> v, double vv,
                                     std::vector<double>& scratch) {
  NUVO_TRY(s, dot(v, column, scratch));
  NUVO_CHECK(charge_steps(2 + 2 * column.size()));
  const double f = 2.0 * s / vv;
  for (std::size_t i = 0; i < column.size(); ++i) column[i] = column[i] - f * v[i];
  return {};
}

// x[i] = (rhs[i] - fsum(R[i][j] * x[j] for j > i)) / R[i][i], for i = p - 1
// down to 0 (the bound p - 1 is one counted step).
std::expected<void, PyError> back_substitute(const Design& R, std::span<const double> rhs, std::span<double> x,
                                             std::vector<double>& row, std::vector<double>& scratch) {
  const std::size_t p = R.columns;
  NUVO_CHECK(charge_steps(1));
  for (std::size_t i = p; i-- > 0;) {
    row.resize(p - i - 1);
    for (std::size_t j = i + 1; j < p; ++j) row[j - i - 1] = R.at(i, j);
    NUVO_TRY(s, dot(row, x.subspan(i + 1), scratch));
    NUVO_CHECK(charge_steps(2));
    NUVO_TRY(xi, float_divide(rhs[i] - s, R.at(i, i)));
    x[i] = xi;
  }
  return {};
}

// The norm of a column over 2^e, with 2^e the power of two of its largest
// magnitude, so that no square under- or overflows; 0 for a zero column.
double scaled_norm(std::span<const double> column, int& e) {
  double largest = 0.0;
  for (const double v : column) largest = std::max(largest, std::fabs(v));
  e = largest == 0.0 ? 0 : std::ilogb(largest);
  double sum = 0.0;
  for (const double v : column) {
    const double scaled = std::ldexp(v, -e);
    sum += scaled * scaled;
  }
  return std::sqrt(sum);
}

// |R[j][j]| over the norm of the regressor's own column X_j: the sine of the
// angle between X_j and the columns before it, whatever the unit of X_j.
double column_sine(const Design& X, const Design& R, std::size_t j) {
  int e = 0;
  const double norm = scaled_norm({&X.entries[j * X.rows], X.rows}, e);
  return norm == 0.0 ? 0.0 : std::ldexp(std::fabs(R.at(j, j)), -e) / norm;
}

// The rank test on R with every column of X scaled to unit norm, so that it
// measures collinearity and not the units of the columns: every sine above
// 1e-11 times the largest, which is found with the runtime's max (its `<`
// steps, its error for no columns).
std::expected<void, PyError> check_rank(const Design& X, const Design& R) {
  std::vector<PyValue> sines;
  for (std::size_t j = 0; j < R.columns; ++j) sines.push_back(make_float(column_sine(X, R, j)));
  const PyValue max_args[] = {make_list(sines)};
  NUVO_TRY(scale, py_min_max(max_args, true));
  NUVO_CHECK(charge_steps(2 * R.columns));
  const double tolerance = 1e-11 * scale.as_float();
  for (const PyValue& sine : sines)
    if (sine.as_float() <= tolerance) return std::unexpected(collinear());
  return {};
}

// The floats of one row (or of y), as float() reads them; fewer than `count`
// is the IndexError of the first missing one.
std::expected<std::vector<double>, PyError> float_values(const PyValue& items, std::size_t count) {
  NUVO_TRY(floats, py_map(float_function(), items));
  const nuvo::SeqView values = nuvo::seq_view(floats);
  if (values.size() < count) return std::unexpected(index_error());
  std::vector<double> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = values[i].as_float();
  return out;
}


// n <= p is refused after its one counted comparison.
std::expected<void, PyError> check_size(std::size_t n, std::size_t p) {
  NUVO_CHECK(charge_steps(1));
  if (n <= p) return std::unexpected(value_error("too few observations for the regression"));
  return {};
}

// The fit once the size test has passed.
std::expected<LeastSquaresFit, PyError> householder_fit(const Design& X, std::span<const double> y) {
  const std::size_t n = X.rows;
  const std::size_t p = X.columns;
  Design A = X;
  std::vector<double> b(y.begin(), y.end());
  std::vector<double> v(n);
  std::vector<double> scratch;
  std::vector<double> squares;

  // Householder reduction: A becomes R, b becomes Q^T y.
  for (std::size_t k = 0; k < p; ++k) {
    const std::span<double> column_k(&A.at(k, k), n - k);
    NUVO_TRY(norm_squared, sum_of_squares(column_k, squares));
    const double norm = std::sqrt(norm_squared);
    if (norm == 0.0) return std::unexpected(collinear());
    const double akk = column_k[0];
    // 0 <= akk, the [0.0] * n of v, and v[k].
    NUVO_CHECK(charge_steps(3));
    const double alpha = 0.0 <= akk ? -norm : norm;
    const std::span<double> v_k(&v[k], n - k);
    v_k[0] = akk - alpha;
    for (std::size_t i = 1; i < n - k; ++i) v_k[i] = column_k[i];
    // v_k's squares are column_k's but for the first.
    NUVO_TRY(first_square, float_square(v_k[0]));
    squares[0] = first_square;
    NUVO_TRY(vv, float_fsum(squares));
    if (vv == 0.0) continue;
    for (std::size_t j = k; j < p; ++j) NUVO_CHECK(reflect({&A.at(k, j), n - k}, v_k, vv, scratch));
    NUVO_CHECK(reflect({&b[k], n - k}, v_k, vv, scratch));
  }
  NUVO_CHECK(check_rank(X, A));

  LeastSquaresFit fit;
  std::vector<double> row;
  NUVO_CHECK(charge_steps(1));
  fit.beta.assign(p, 0.0);
  NUVO_CHECK(back_substitute(A, b, fit.beta, row, scratch));

  // R^-1 column by column, then d[i] = sum_j R^-1[i][j] ** 2.
  NUVO_CHECK(charge_steps(p));
  Design inverse(p, p);
  std::vector<double> unit(p);
  for (std::size_t c = 0; c < p; ++c) {
    for (std::size_t i = 0; i < p; ++i) unit[i] = i == c ? 1.0 : 0.0;
    NUVO_CHECK(back_substitute(A, unit, {&inverse.at(0, c), p}, row, scratch));
  }
  for (std::size_t i = 0; i < p; ++i) {
    for (std::size_t j = 0; j < p; ++j) unit[j] = inverse.at(i, j);
    NUVO_TRY(d, sum_of_squares(unit, scratch));
    fit.diagonal.push_back(d);
  }

  // Residuals from the caller's own values: a row's p products, their exact
  // sum and the subtraction, all counted at once (nothing else can fail).
  NUVO_CHECK(charge_steps(n * (p + 1)));
  fit.residuals.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < p; ++j) unit[j] = X.at(i, j) * fit.beta[j];
    NUVO_TRY(fitted, float_fsum(unit));
    fit.residuals[i] = y[i] - fitted;
  }
  return fit;
}

}  // namespace

std::expected<LeastSquaresFit, PyError> least_squares_fit(const Design& X, std::span<const double> y) {
  NUVO_CHECK(check_size(X.rows, X.columns));
  return householder_fit(X, y);
}

double gram_conditioning(const Design& gram) {
  // The Cholesky factor of the Gram matrix of the columns scaled to unit
  // norm: its diagonal holds the sines. A rough figure is all that is asked,
  // so the squared conditioning of the Gram matrix does no harm.
  const std::size_t p = gram.columns;
  Design R(p, p);
  double least_sine = 1.0;
  for (std::size_t j = 0; j < p; ++j) {
    if (!(gram.at(j, j) > 0.0)) return HUGE_VAL;
    for (std::size_t k = 0; k <= j; ++k) {
      double cosine = gram.at(k, j) / std::sqrt(gram.at(k, k)) / std::sqrt(gram.at(j, j));
      for (std::size_t l = 0; l < k; ++l) cosine -= R.at(l, k) * R.at(l, j);
      R.at(k, j) = k < j ? cosine / R.at(k, k) : cosine;
    }
    if (!(R.at(j, j) > 0.0)) return HUGE_VAL;
    R.at(j, j) = std::sqrt(R.at(j, j));
    least_sine = std::min(least_sine, R.at(j, j));
  }
  return 1.0 / least_sine;
}

double trend_conditioning(std::int64_t n, bool with_square) {
  // The Gram matrix of the columns 1, t (and t^2) for t = 1..n, from the
  // sums of the powers of t in closed form: no pass over the rows.
  const auto m = static_cast<double>(n);
  const double s1 = m * (m + 1.0) / 2.0;
  const double s2 = s1 * (2.0 * m + 1.0) / 3.0;
  const std::size_t p = with_square ? 3 : 2;
  Design gram(p, p);
  gram.at(0, 0) = m;
  gram.at(0, 1) = gram.at(1, 0) = s1;
  gram.at(1, 1) = s2;
  if (with_square) {
    gram.at(0, 2) = gram.at(2, 0) = s2;
    gram.at(1, 2) = gram.at(2, 1) = s1 * s1;
    gram.at(2, 2) = s2 * (3.0 * m * m + 3.0 * m - 1.0) / 5.0;
  }
  return gram_conditioning(gram);
}

std::expected<Design, PyError> trend_design(const PyValue& n, bool with_square) {
  // The time index 1.0 .. n stops at n + 1, formed with the runtime's ints.
  NUVO_TRY(stop, py_add(n, make_int(1)));
  NUVO_TRY(past, to_index(stop));
  const auto rows = static_cast<std::size_t>(past - 1);
  Design design(rows, with_square ? 3 : 2);
  if (with_square) NUVO_CHECK(charge_steps(rows));
  for (std::size_t i = 0; i < rows; ++i) {
    const auto t = static_cast<double>(i + 1);
    design.at(i, 0) = 1.0;
    design.at(i, 1) = t;
    if (with_square) design.at(i, 2) = t * t;
  }
  return design;
}

PyResult least_squares(const PyValue& X, const PyValue& y) {
  NUVO_TRY(n_value, py_len(X));
  NUVO_TRY(first, py_getitem(X, make_int(0)));
  NUVO_TRY(p_value, py_len(first));
  NUVO_TRY(n, to_index(n_value));
  NUVO_TRY(p, to_index(p_value));
  Design design(static_cast<std::size_t>(n), static_cast<std::size_t>(p));
  NUVO_CHECK(check_size(design.rows, design.columns));
  NUVO_TRY(x_rows, py_iter(X));
  for (std::size_t i = 0; i < design.rows; ++i) {
    const std::optional<PyValue> row = iter_next(x_rows);
    if (!row) panic("least_squares: fewer rows than len(X)");
    NUVO_TRY(floats, float_values(*row, design.columns));
    for (std::size_t j = 0; j < design.columns; ++j) design.at(i, j) = floats[j];
  }
  NUVO_TRY(values, float_values(y, design.rows));
  NUVO_TRY(fit, householder_fit(design, values));
  return make_tuple({float_list(fit.beta), float_list(fit.residuals), float_list(fit.diagonal)});
}

}  // namespace time_series
