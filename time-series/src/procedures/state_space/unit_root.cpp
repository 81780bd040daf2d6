/*
 * Regresses each change of a series on the level before it, p earlier changes and an optional
 * constant and trend, and reports the t ratio of the level's coefficient. The plain Dickey-Fuller
 * test is the augmented one with p = 0. adf_core limits p by the series length, builds one row and
 * one target per usable difference, fits them by least squares and derives the standard error from
 * the residuals. No p-value is given.
 */
#include "procedures/state_space/unit_root.h"

#include <cstdint>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/least_squares.h"
#include "procedures/state_space/regression_choice.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

// The first differences x[t] - x[t - 1], t = 1 .. n - 1.
PyResult differences(const PyValue& x, std::int64_t n) {
  // The list is indexed from 0, so dx[i] holds x[i + 1] - x[i] and x[t] is the level just before
  // the change dx[t].
  std::vector<PyValue> dx;
  for (std::int64_t t = 1; t < n; ++t) {
    const PyValue at = make_int(t);
    NUVO_TRY(level, py_getitem(x, at));
    NUVO_TRY(before_at, py_sub(at, make_int(1)));
    NUVO_TRY(before, py_getitem(x, before_at));
    NUVO_TRY(change, py_sub(level, before));
    dx.push_back(std::move(change));
  }
  return make_list(std::move(dx));
}

// The regression row of the difference dx[t], the i-th row from 0: the
// lagged level x[t], the lagged differences dx[t - 1] .. dx[t - p], then the
// constant and the trend i + 1 as the k deterministic terms ask.
PyResult design_row(const PyValue& x, const PyValue& dx, const PyValue& t, const PyValue& p,
                    const PyValue& k, std::int64_t i) {
  // The level must stay in column 0, because adf_core reads gamma and its diagonal entry from
  // there.
  NUVO_TRY(level, py_getitem(x, t));
  std::vector<PyValue> row = {level};
  NUVO_TRY(bound, py_add(p, make_int(1)));
  NUVO_TRY(stop, to_index(bound));
  // The caller starts t at p, so t - j stays at 0 or above: p = 2 and t = 2 read dx[1] and dx[0].
  for (std::int64_t j = 1; j < stop; ++j) {
    NUVO_TRY(at, py_sub(t, make_int(j)));
    NUVO_TRY(lagged, py_getitem(dx, at));
    row.push_back(std::move(lagged));
  }
  NUVO_TRY(constant, py_le(make_int(1), k));
  if (constant) row.push_back(make_float(1.0));
  if (values_equal(k, make_int(2))) {
    NUVO_TRY(count, py_add(make_int(i), make_int(1)));
    NUVO_TRY(trend, py_float(count));
    row.push_back(std::move(trend));
  }
  return make_list(std::move(row));
}

PyResult adf_core(PyValue x, PyValue p, const PyValue& regression) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  x = std::move(series);
  NUVO_TRY(lags, check_whole(p, make_str("the number of lagged differences"), make_int(0), make_int(12)));
  p = std::move(lags);
  NUVO_TRY(terms, regression_choice(regression, {"n", "c", "ct"}, "the regression must be n, c or ct"));
  NUVO_CHECK(check_not_constant(x, name));
  // The number of deterministic columns for each choice, used both in the lag limit and in
  // design_row.
  const PyValue counts = make_dict({{make_str("n"), make_int(0)}, {make_str("c"), make_int(1)},
                                    {make_str("ct"), make_int(2)}});
  NUVO_TRY(k, py_getitem(counts, terms));
  NUVO_TRY(n, py_len(x));
  // With n = 20 and one deterministic term the limit is 10 - 1 - 1 = 8, so p = 9 is refused. For a
  // very short series the limit is negative and even p = 0 is refused.
  NUVO_TRY(half, py_floordiv(n, make_int(2)));
  NUVO_TRY(less_terms, py_sub(half, k));
  NUVO_TRY(limit, py_sub(less_terms, make_int(1)));
  NUVO_TRY(too_many, py_lt(limit, p));
  if (too_many) return refuse("too many lags for the series length (p <= n/2 - deterministic terms - 1)");
  NUVO_TRY(length, to_index(n));
  NUVO_TRY(dx, differences(x, length));
  NUVO_TRY(first, to_index(p));
  PyValue X = make_list({});
  PyValue y = make_list({});
  // The first usable difference is the one with p others before it, which leaves n - 1 - p rows: 7
  // for n = 10 and p = 2. The counter i restarts at 0 so that the trend begins at 1.
  for (std::int64_t t = first, i = 0; t < length - 1; ++t, ++i) {
    const PyValue at = make_int(t);
    NUVO_TRY(row, design_row(x, dx, at, p, k, i));
    NUVO_CHECK(call_method(X, "append", {&row, 1}));
    NUVO_TRY(change, py_getitem(dx, at));
    NUVO_CHECK(call_method(y, "append", {&change, 1}));
  }
  NUVO_TRY(rows, py_len(X));
  // The lag limit has already ensured at least one row, so this read cannot miss.
  NUVO_TRY(first_row, py_getitem(X, make_int(0)));
  NUVO_TRY(columns, py_len(first_row));
  // More rows than columns are needed to keep dof at 1 or above. For n = 4, p = 1 and no
  // deterministic terms there are 2 rows and 2 columns, which is refused.
  NUVO_TRY(too_short, py_le(rows, columns));
  if (too_short) return refuse("the series is too short for this regression");
  NUVO_TRY(fit, least_squares(X, y));
  NUVO_TRY(beta, py_getitem(fit, make_int(0)));
  NUVO_TRY(resid, py_getitem(fit, make_int(1)));
  NUVO_TRY(diag, py_getitem(fit, make_int(2)));
  NUVO_TRY(m, py_len(y));
  std::vector<PyValue> squares;
  for (const PyValue& e : seq_items(resid)) {
    NUVO_TRY(square, py_mul(e, e));
    squares.push_back(std::move(square));
  }
  NUVO_TRY(ssr, py_fsum(make_list(std::move(squares))));
  NUVO_TRY(dof, py_sub(m, columns));
  NUVO_TRY(s2, py_truediv(ssr, dof));
  // Entry 0 of the diagonal belongs to the level; multiplied by the residual variance it gives the
  // variance of gamma.
  NUVO_TRY(d0, py_getitem(diag, make_int(0)));
  NUVO_TRY(spread, py_mul(s2, d0));
  NUVO_TRY(se, math_call("sqrt", spread));
  NUVO_TRY(gamma, py_getitem(beta, make_int(0)));
  NUVO_TRY(tau, py_truediv(gamma, se));
  return outputs({{"tau", tau}, {"gamma", gamma}, {"se", se}, {"nobs", m}});
}

}  // namespace

PyResult dickey_fuller_test(PyValue x, PyValue regression) {
  return adf_core(std::move(x), make_int(0), regression);
}

PyResult augmented_dickey_fuller_test(PyValue x, PyValue p, PyValue regression) {
  return adf_core(std::move(x), std::move(p), regression);
}

}  // namespace time_series
