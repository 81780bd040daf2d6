/*
 * Computes three lag-k statistics, each checking its series and lag before the costly work. The
 * autocovariance depends on the series' unit, so it is computed in a frame and scaled back. The
 * two correlations do not, and both start from sample_acf_list, whose entry i is r_i; the partial
 * one passes that list on to the recursion.
 */
#include "procedures/correlation_tests/sample_correlation.h"

#include <cstdint>
#include <expected>

#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/frame_outputs.h"
#include "procedures/memory_bound.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"

namespace time_series {

using namespace nuvo;

namespace {

// The Durbin-Levinson recursion after the k autocorrelations takes about k^2
// runtime steps, each as long as some kProductsPerStep lag products.
constexpr double kProductsPerStep = 13.0;

std::expected<void, PyError> check_partial_lag_bound(std::int64_t k, std::int64_t n) {
  // Finds the largest lag count up to k whose combined cost fits the budget, for the refusal to
  // name. The quadratic part grows fast: 100 lags add 13 * 100^2 = 130000 lag products.
  const std::int64_t max_k = largest_within(0, k, max_lag_products(n), [&](std::int64_t lags) {
    const auto kf = static_cast<double>(lags);
    return lag_products(n, lags) + kProductsPerStep * kf * kf;
  });
  return check_count_time_bound("the lag k", k, max_k, values_in(n, "the series"));
}

}  // namespace

PyResult sample_autocovariance(PyValue x, PyValue k) {
  NUVO_ASSIGN(x, check_series(x, 2));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(hi, py_sub(n, make_int(1)));
  NUVO_TRY(lag, check_whole(k, make_str("the lag k"), make_int(0), hi));
  const FramedSeries framed = framed_series(x);
  NUVO_TRY(m, series_mean(framed.list));
  // Both calls share the frame and the mean m, so at lag 0 the two outputs agree.
  NUVO_TRY(framed_acov, sample_autocov(framed.list, lag, m));
  NUVO_TRY(framed_gamma0, sample_autocov(framed.list, make_int(0), m));
  // The power is 2 because an autocovariance averages products of two deviations and so scales
  // with the unit squared.
  NUVO_TRY(acov, statistic_back(framed_acov.as_float(), framed.frame, 2, "the series"));
  NUVO_TRY(gamma0, statistic_back(framed_gamma0.as_float(), framed.frame, 2, "the series"));
  PyValue result = outputs({{"acov", acov}, {"gamma0", gamma0}});
  // Scaling back can leave the double range even when the framed values were well inside it.
  NUVO_CHECK(check_in_double_range(result, too_large_to_compute("the series")));
  return result;
}

PyResult sample_autocorrelation(PyValue x, PyValue k) {
  NUVO_TRY(checked, check_series_and_lag(x, k, make_int(1)));
  NUVO_TRY(series, py_getitem(checked, make_int(0)));
  NUVO_TRY(lag, py_getitem(checked, make_int(1)));
  NUVO_TRY(n, py_len(series));
  NUVO_CHECK(check_lag_bound("the lag k", lag.as_int(), n.as_int()));
  NUVO_TRY(r, sample_acf_list(series, lag));
  NUVO_TRY(acf, py_getitem(r, lag));
  // Drops r_0, so the list has k entries and its last equals acf.
  NUVO_TRY(acf_list, py_slice(r, 1, std::nullopt));
  return outputs({{"acf", acf}, {"acf_list", acf_list}});
}

PyResult sample_partial_autocorrelation(PyValue x, PyValue k) {
  NUVO_ASSIGN(x, check_varying_series(x, 4));
  NUVO_TRY(lag, check_whole(k, make_str("the lag k"), make_int(1), make_none()));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(half, py_floordiv(n, make_int(2)));
  // The half is floored and equality refused: n = 10 and n = 11 both allow k up to 4.
  NUVO_TRY(too_far, py_le(half, lag));
  if (too_far) return refuse("the lag k must be less than n/2");
  NUVO_CHECK(check_partial_lag_bound(lag.as_int(), n.as_int()));
  NUVO_TRY(r, sample_acf_list(x, lag));
  NUVO_TRY(recursion, durbin_levinson(r, lag));
  NUVO_TRY(pacf_list, py_getitem(recursion, make_int(1)));
  NUVO_TRY(pacf, py_getitem(pacf_list, make_int(-1)));
  return outputs({{"pacf", pacf}, {"pacf_list", pacf_list}});
}

}  // namespace time_series
