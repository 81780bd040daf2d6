#include "procedures/correlation_tests/kpss.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/memory_bound.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "procedures/least_squares.h"
#include "procedures/series_frame.h"
#include "procedures/correlation_tests/regression_choice.h"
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
std::expected<std::vector<double>, PyError> residuals(std::vector<double> x, const PyValue& n,
                                                      const PyValue& regression) {
  if (values_equal(regression, make_str("c"))) {
    NUVO_TRY(mean, float_mean(x));
    NUVO_CHECK(charge_steps(x.size()));
    for (double& v : x) v -= mean;
    return x;
  }
  NUVO_TRY(design, trend_design(n, false));
  NUVO_TRY(fit, refuse_overflow(least_squares_fit(design, x), too_large_to_compute("the series")));
  return std::move(fit.residuals);
}

// The sum over t = j .. n - 1 of e[t] * e[t - j], exactly rounded; each
// term counts its index t - j and its product. `products` is scratch.
std::expected<double, PyError> lag_product_sum(std::span<const double> e, std::size_t j,
                                               std::vector<double>& products) {
  const std::size_t count = j < e.size() ? e.size() - j : 0;
  NUVO_CHECK(charge_steps(2 * count));
  products.resize(count);
  for (std::size_t t = 0; t < count; ++t) products[t] = e[t + j] * e[t];
  return float_fsum(products);
}

}  // namespace

PyResult kpss_test(PyValue x, PyValue nlags, PyValue regression) {
  NUVO_ASSIGN(x, check_varying_series(x, 4));
  NUVO_TRY(L, check_whole(nlags, make_str(kKpssLags), make_int(0), make_none()));
  NUVO_TRY(terms, regression_choice(regression, {"c", "ct"},
                                    "the KPSS regression must be c (level) or ct (trend)"));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(too_many, py_le(n, L));
  if (too_many) return refuse("the number of lags must be less than n");
  NUVO_CHECK(check_lag_bound(kKpssLags, L.as_int(), n.as_int()));
  // The residuals, and so the statistic, do not move with the level or the
  // unit: they are computed in the series' frame.
  const SeriesFrame frame = series_frame(float_view(x));
  const std::vector<double> framed = in_frame(float_view(x), frame);
  NUVO_TRY(e, residuals(framed, n, terms));
  // Partial sums as running additions, and the sum of their squares.
  NUVO_CHECK(charge_steps(3 * e.size()));
  double partial = 0.0;
  double eta = 0.0;
  for (const double v : e) {
    partial = partial + v;
    eta = eta + partial * partial;
  }
  NUVO_TRY(n_squared, py_mul(n, n));
  NUVO_TRY(scaled_eta, py_truediv(make_float(eta), n_squared));
  std::vector<double> products(e.size());
  for (std::size_t t = 0; t < e.size(); ++t) products[t] = e[t] * e[t];
  NUVO_CHECK(charge_steps(e.size()));
  NUVO_TRY(sum_of_squares, float_fsum(products));
  PyValue s = make_float(sum_of_squares);
  NUVO_TRY(bound, py_add(L, make_int(1)));
  NUVO_TRY(stop, to_index(bound));
  for (std::int64_t j = 1; j < stop; ++j) {
    NUVO_TRY(window, py_add(L, make_float(1.0)));
    NUVO_TRY(fraction, py_truediv(make_int(j), window));
    NUVO_TRY(w, py_sub(make_float(1.0), fraction));
    NUVO_TRY(c, lag_product_sum(e, static_cast<std::size_t>(j), products));
    NUVO_TRY(twice_w, py_mul(make_int(2), w));
    NUVO_TRY(term, py_mul(twice_w, make_float(c)));
    NUVO_TRY(next_s, py_add(s, term));
    s = std::move(next_s);
  }
  NUVO_TRY(lrv, py_truediv(s, n));
  NUVO_TRY(not_positive, py_le(lrv, make_int(0)));
  if (not_positive) return refuse("the long-run variance estimate is not positive");
  // An exact fit leaves only rounding noise, whose variance is no result.
  if (is_rounding_noise(e, framed))
    return refuse(values_equal(terms, make_str("ct"))
                      ? "the series is an exact straight line, so the regression leaves no residual variance to test"
                      : "the series is constant up to rounding, so the regression leaves no residual variance to test");
  NUVO_TRY(kpss, py_truediv(scaled_eta, lrv));
  NUVO_TRY(variance, statistic_back(lrv.as_float(), frame, 2, "the series"));
  return in_double_range(outputs({{"kpss", kpss}, {"long_run_variance", variance}}), too_large_to_compute("the series"));
}

ListCharges kpss_charges(const KeyRow& row, const nuvo::NativeInputs& inputs) {
  // The trend's fit holds its design and its residuals beside the series:
  // 137.5 bytes a value on the heap where the mean's deviations hold 73.5
  // (measured on series texts of 24 characters a value), as much as a
  // unit-root statistic without lags.
  constexpr std::uint64_t kTrendFitBytes = 72;
  return {row.list_value_bytes + (asks_for_trend(inputs) ? kTrendFitBytes : 0), row.max_list_values};
}

}  // namespace time_series
