#include "procedures/correlation_tests/unit_root.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/least_squares.h"
#include "procedures/memory_bound.h"
#include "procedures/series_frame.h"
#include "procedures/correlation_tests/regression_choice.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

// The regression of the differences dx[t] = x[t + 1] - x[t] for t = p ..
// n - 2: each row holds the lagged level x[t], the lagged differences
// dx[t - 1] .. dx[t - p], then the constant and the trend i + 1 (row i from
// 0) as the k deterministic terms ask.
struct DifferenceRegression {
  Design X;
  std::vector<double> y;
};

// The differences count an index and a subtraction each; a row counts the
// bound p + 1, one index per lagged difference, the constant test and, with
// a trend, its count.
std::expected<DifferenceRegression, PyError> difference_regression(std::span<const double> x, std::size_t p,
                                                                   std::int64_t k) {
  const std::size_t n = x.size();
  NUVO_CHECK(charge_steps(2 * (n - 1)));
  std::vector<double> dx(n - 1);
  for (std::size_t t = 1; t < n; ++t) dx[t - 1] = x[t] - x[t - 1];
  const std::size_t rows = n - 1 > p ? n - 1 - p : 0;
  const std::size_t columns = 1 + p + (k >= 1 ? 1 : 0) + (k == 2 ? 1 : 0);
  NUVO_CHECK(charge_steps(rows * (p + 2 + (k == 2 ? 1 : 0))));
  DifferenceRegression r{Design(rows, columns), std::vector<double>(rows)};
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t t = p + i;
    r.X.at(i, 0) = x[t];
    for (std::size_t j = 1; j <= p; ++j) r.X.at(i, j) = dx[t - j];
    if (k >= 1) r.X.at(i, p + 1) = 1.0;
    if (k == 2) r.X.at(i, p + 2) = static_cast<double>(i + 1);
    r.y[i] = dx[t];
  }
  return r;
}

// The charges of a row whose example takes `example_lags` lagged differences
// and a constant: each regressor past the example's is a double more in each
// row of the design, some 17 bytes a value (measured from p = 0 to 12, and
// for each regression: 137.5 bytes a value on the heap without lags with a
// constant, 153.5 with the trend too).
ListCharges regressor_charges(const KeyRow& row, const nuvo::NativeInputs& inputs, std::int64_t example_lags) {
  constexpr std::uint64_t kBytesPerRegressor = 19;
  const std::int64_t regressors = whole_setting(inputs, "p", example_lags, 0, 12) + (asks_for_trend(inputs) ? 2 : 1);
  const auto beyond_example = static_cast<std::uint64_t>(std::max<std::int64_t>(regressors - example_lags - 1, 0));
  return {row.list_value_bytes + kBytesPerRegressor * beyond_example, row.max_list_values};
}

PyResult adf_core(PyValue x, PyValue p, const PyValue& regression) {
  const PyValue name = make_str("the series");
  NUVO_ASSIGN(x, check_finite_list(x, name));
  NUVO_ASSIGN(p, check_whole(p, make_str("the number of lagged differences"), make_int(0), make_int(12)));
  NUVO_TRY(terms, regression_choice(regression, {"n", "c", "ct"}, "the regression must be n, c or ct"));
  NUVO_CHECK(check_not_constant(x, name));
  const PyValue counts = make_dict({{make_str("n"), make_int(0)}, {make_str("c"), make_int(1)},
                                    {make_str("ct"), make_int(2)}});
  NUVO_TRY(k, py_getitem(counts, terms));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(half, py_floordiv(n, make_int(2)));
  NUVO_TRY(less_terms, py_sub(half, k));
  NUVO_TRY(limit, py_sub(less_terms, make_int(1)));
  NUVO_TRY(too_many, py_lt(limit, p));
  if (too_many) return refuse("too many lags for the series length (p <= n/2 - deterministic terms - 1)");
  NUVO_TRY(first, to_index(p));
  // Every output is a ratio of differences to levels or of differences, so
  // the fit may run in the series' own frame; without a constant the level
  // matters and only the unit may change.
  const std::span<const double> values = float_view(x);
  const std::vector<double> framed = in_frame(values, k.as_int() == 0 ? unit_frame(values) : series_frame(values));
  NUVO_TRY(regression_data, difference_regression(framed, static_cast<std::size_t>(first), k.as_int()));
  const auto& [X, y] = regression_data;
  // The first row gives the column count: with no rows there is none.
  if (X.rows == 0) return std::unexpected(index_error());
  const PyValue m = make_int(static_cast<std::int64_t>(X.rows));
  const PyValue columns = make_int(static_cast<std::int64_t>(X.columns));
  NUVO_TRY(too_short, py_le(m, columns));
  if (too_short) return refuse("the series is too short for this regression");
  const std::string too_large = too_large_to_compute("the series");
  NUVO_TRY(fit, refuse_overflow(least_squares_fit(X, y), too_large));
  if (is_rounding_noise(fit.residuals, framed))
    return refuse("the regression fits the series exactly, so it leaves no residual variance to test");
  std::vector<double> squares(fit.residuals.size());
  for (std::size_t i = 0; i < squares.size(); ++i) squares[i] = fit.residuals[i] * fit.residuals[i];
  NUVO_CHECK(charge_steps(squares.size()));
  NUVO_TRY(sum_of_squares, float_fsum(squares));
  const PyValue ssr = make_float(sum_of_squares);
  NUVO_TRY(dof, py_sub(m, columns));
  NUVO_TRY(s2, py_truediv(ssr, dof));
  const PyValue d0 = make_float(fit.diagonal[0]);
  NUVO_TRY(spread, py_mul(s2, d0));
  NUVO_TRY(se, math_call("sqrt", spread));
  const PyValue gamma = make_float(fit.beta[0]);
  // The residuals are not noise, so only underflow leaves se at zero.
  NUVO_TRY(tau, refuse_underflow(py_truediv(gamma, se), too_small_to_compute("the series")));
  return in_double_range(outputs({{"tau", tau}, {"gamma", gamma}, {"se", se}, {"nobs", m}}), too_large);
}

}  // namespace

PyResult dickey_fuller_test(PyValue x, PyValue regression) {
  return adf_core(std::move(x), make_int(0), regression);
}

ListCharges dickey_fuller_charges(const KeyRow& row, const nuvo::NativeInputs& inputs) {
  return regressor_charges(row, inputs, 0);
}

ListCharges augmented_dickey_fuller_charges(const KeyRow& row, const nuvo::NativeInputs& inputs) {
  return regressor_charges(row, inputs, 2);
}

PyResult augmented_dickey_fuller_test(PyValue x, PyValue p, PyValue regression) {
  return adf_core(std::move(x), std::move(p), regression);
}

}  // namespace time_series
