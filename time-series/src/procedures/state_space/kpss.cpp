/*
 * Computes the KPSS statistic: the scaled sum of squared partial sums of the residuals, divided by
 * an estimate of their long-run variance. kpss_core checks the inputs, takes residuals about a
 * mean or a fitted line, accumulates their partial sums, then adds weighted lagged products to the
 * residual sum of squares. The statistic is returned with the variance estimate, without a
 * p-value.
 */
#include "procedures/state_space/kpss.h"

#include <cstdint>
#include <vector>

#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/least_squares.h"
#include "procedures/state_space/regression_choice.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"

namespace time_series {

using namespace nuvo;

namespace {

// The deviations of x from its mean ("c"), or the residuals of its
// least-squares line in the times 1 .. n ("ct").
PyResult residuals(const PyValue& x, const PyValue& n, const PyValue& regression) {
  // Any other value falls through to the line fit, so kpss_core first narrows the choice to c or
  // ct.
  if (values_equal(regression, make_str("c"))) {
    NUVO_TRY(mean, series_mean(x));
    std::vector<PyValue> e;
    for (const PyValue& v : seq_items(x)) {
      NUVO_TRY(deviation, py_sub(v, mean));
      e.push_back(std::move(deviation));
    }
    return make_list(std::move(e));
  }
  NUVO_TRY(times, time_index(n));
  PyValue X = make_list({});
  for (const PyValue& t : seq_items(times)) {
    const PyValue row = make_list({make_float(1.0), t});
    NUVO_CHECK(call_method(X, "append", {&row, 1}));
  }
  NUVO_TRY(fit, least_squares(X, x));
  return py_getitem(fit, make_int(1));
}

// The sum over t = j .. n - 1 of e[t] * e[t - j], exactly rounded.
PyResult lag_product_sum(const PyValue& e, std::int64_t j, std::int64_t n) {
  const PyValue lag = make_int(j);
  std::vector<PyValue> products;
  // Starting at j keeps t - j from going below 0. For e = [1, 2, 3] and j = 1 the sum is 2 * 1 + 3
  // * 2 = 8.
  for (std::int64_t t = j; t < n; ++t) {
    const PyValue at = make_int(t);
    NUVO_TRY(now, py_getitem(e, at));
    NUVO_TRY(before_at, py_sub(at, lag));
    NUVO_TRY(before, py_getitem(e, before_at));
    NUVO_TRY(product, py_mul(now, before));
    products.push_back(std::move(product));
  }
  return py_fsum(make_list(std::move(products)));
}

PyResult kpss_core(PyValue x, const PyValue& nlags, const PyValue& regression) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  x = std::move(series);
  NUVO_CHECK(check_min_length(x, make_int(4), name));
  NUVO_CHECK(check_not_constant(x, name));
  NUVO_TRY(L, check_whole(nlags, make_str("the number of lags"), make_int(0), make_none()));
  NUVO_TRY(terms, regression_choice(regression, {"c", "ct"},
                                    "the KPSS regression must be c (level) or ct (trend)"));
  NUVO_TRY(n, py_len(x));
  // The largest lag that still has a product is n - 1, so L = n is already refused.
  NUVO_TRY(too_many, py_le(n, L));
  if (too_many) return refuse("the number of lags must be less than n");
  NUVO_TRY(e, residuals(x, n, terms));
  // Partial sums as running additions, and the sum of their squares.
  PyValue S = make_float(0.0);
  PyValue eta = make_float(0.0);
  // The order of the residuals matters here: [1, -2, 1] gives the partial sums 1, -1, 0 and eta =
  // 2.
  for (const PyValue& v : seq_items(e)) {
    NUVO_TRY(next_S, py_add(S, v));
    S = std::move(next_S);
    NUVO_TRY(square, py_mul(S, S));
    NUVO_TRY(next_eta, py_add(eta, square));
    eta = std::move(next_eta);
  }
  NUVO_TRY(n_squared, py_mul(n, n));
  NUVO_TRY(scaled_eta, py_truediv(eta, n_squared));
  std::vector<PyValue> squares;
  for (const PyValue& v : seq_items(e)) {
    NUVO_TRY(square, py_mul(v, v));
    squares.push_back(std::move(square));
  }
  // This is the lag 0 term; the loop below adds the other lags to it. With L = 0 the loop does not
  // run and lrv is the plain mean square.
  NUVO_TRY(s, py_fsum(make_list(std::move(squares))));
  NUVO_TRY(length, to_index(n));
  NUVO_TRY(bound, py_add(L, make_int(1)));
  NUVO_TRY(stop, to_index(bound));
  for (std::int64_t j = 1; j < stop; ++j) {
    // The weights fall linearly: L = 3 gives 0.75, 0.5 and 0.25 for j = 1, 2, 3. Each is doubled
    // because lag j also stands for lag -j.
    NUVO_TRY(window, py_add(L, make_float(1.0)));
    NUVO_TRY(fraction, py_truediv(make_int(j), window));
    NUVO_TRY(w, py_sub(make_float(1.0), fraction));
    NUVO_TRY(c, lag_product_sum(e, j, length));
    NUVO_TRY(twice_w, py_mul(make_int(2), w));
    NUVO_TRY(term, py_mul(twice_w, c));
    NUVO_TRY(next_s, py_add(s, term));
    s = std::move(next_s);
  }
  NUVO_TRY(lrv, py_truediv(s, n));
  // A series lying exactly on a line is not constant but can leave zero residuals under ct, so the
  // divisor must be checked here.
  NUVO_TRY(not_positive, py_le(lrv, make_int(0)));
  if (not_positive) return refuse("the long-run variance estimate is not positive");
  NUVO_TRY(kpss, py_truediv(scaled_eta, lrv));
  return outputs({{"kpss", kpss}, {"long_run_variance", lrv}});
}

}  // namespace

PyResult kpss_test(PyValue x, PyValue nlags, PyValue regression) {
  return kpss_core(std::move(x), nlags, regression);
}

}  // namespace time_series
