#include "procedures/correlation_tests/cross_correlation.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/range_list.h"
#include "procedures/memory_bound.h"
#include "procedures/series_frame.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

namespace {

// The two series as new float lists of one length, at least 3, neither constant.
PyResult check_xy(const PyValue& x, const PyValue& y) {
  const PyValue name_x = make_str("x");
  const PyValue name_y = make_str("y");
  NUVO_TRY(xs, check_finite_list(x, name_x));
  NUVO_TRY(ys, check_finite_list(y, name_y));
  NUVO_CHECK(check_same_length(xs, ys, name_x, name_y));
  NUVO_CHECK(check_min_length(xs, make_int(3), name_x));
  NUVO_CHECK(check_not_constant(xs, name_x));
  NUVO_CHECK(check_not_constant(ys, name_y));
  return make_tuple({std::move(xs), std::move(ys)});
}

// One series as every lag uses it: its deviations from the mean and its
// standard deviation (divisor n). Each lag would recompute the same doubles,
// so they are made once and the later lags only count the steps.
struct Centred {
  std::vector<double> deviations;
  double deviation = 0.0;
};

// v - mean for each value, and sqrt(fsum((v - mean) ** 2) / n).
std::expected<Centred, PyError> centred(std::vector<double> values, double mean) {
  std::vector<double> squares(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] -= mean;
    auto square = float_square(values[i]);
    if (!square) {
      NUVO_CHECK(charge_steps(i + 1));
      return std::unexpected(std::move(square).error());
    }
    squares[i] = *square;
  }
  NUVO_TRY(total, float_fsum(squares));
  NUVO_CHECK(charge_steps(values.size() + 1));
  const double deviation = std::sqrt(total / static_cast<double>(values.size()));
  return Centred{std::move(values), deviation};
}

// Both series centred as the first lag does it: the two means, then the two
// deviations, each series in its own frame (series_frame.h). Every
// correlation is a ratio in which each series' level and unit cancel, and in
// the frames neither the squares nor their sums leave the normal range.
std::expected<std::pair<Centred, Centred>, PyError> centred_pair(const PyValue& x, const PyValue& y) {
  const std::vector<double> xs = float_items(x);
  const std::vector<double> ys = float_items(y);
  std::vector<double> framed_x = in_frame(xs, series_frame(xs));
  std::vector<double> framed_y = in_frame(ys, series_frame(ys));
  NUVO_TRY(m_x, float_mean(framed_x));
  NUVO_TRY(m_y, float_mean(framed_y));
  NUVO_TRY(cx, centred(std::move(framed_x), m_x));
  NUVO_TRY(cy, centred(std::move(framed_y), m_y));
  return std::pair{std::move(cx), std::move(cy)};
}

// r(k): x(t + k) with y(t) for k >= 0, x(t) with y(t - k) for k < 0, from
// series centred and counted already; `products` is scratch.
std::expected<double, PyError> cross_corr(const Centred& x, const Centred& y, std::int64_t k,
                                          std::vector<double>& products) {
  const std::size_t n = x.deviations.size();
  const auto shift = static_cast<std::size_t>(k < 0 ? -k : k);
  // The direction test, the count, four steps a product, then c, the scale and r.
  NUVO_CHECK(charge_steps(2 + 4 * (n - shift) + 3));
  // For k < 0 the roles swap: each product's factors commute exactly.
  const std::vector<double>& later = k >= 0 ? x.deviations : y.deviations;
  const std::vector<double>& early = k >= 0 ? y.deviations : x.deviations;
  products.resize(n - shift);
  for (std::size_t t = 0; t < n - shift; ++t) products[t] = later[t + shift] * early[t];
  NUVO_TRY(total, float_fsum(products));
  const double c = total / static_cast<double>(n);
  return float_divide(c, x.deviation * y.deviation);
}

// r at each of the lags, in order, with the steps of centring both series
// again for every lag after the first.
std::expected<std::vector<double>, PyError> correlations(const PyValue& x, const PyValue& y,
                                                         const std::vector<std::int64_t>& lags) {
  NUVO_TRY(series, centred_pair(x, y));
  const auto& [cx, cy] = series;
  std::vector<double> products;
  std::vector<double> r;
  for (const std::int64_t k : lags) {
    if (!r.empty()) NUVO_CHECK(charge_steps(2 * (cx.deviations.size() + 2)));
    NUVO_TRY(rk, cross_corr(cx, cy, k, products));
    r.push_back(rk);
  }
  return r;
}

// The tie key (|v|, -v): lags sorted by it run 0, 1, -1, 2, -2, ...
PyValue lag_tie_key() {
  return make_function([](std::span<const PyValue> args) -> PyResult {
    NUVO_TRY(size, py_abs(args[0]));
    NUVO_TRY(negated, py_neg(args[0]));
    return make_tuple({std::move(size), std::move(negated)});
  });
}

PyResult checked_lag(const PyValue& series, const PyValue& lag, const char* name) {
  NUVO_TRY(n, py_len(series));
  NUVO_TRY(hi, py_sub(n, make_int(1)));
  return check_whole(lag, make_str(name), make_int(0), hi);
}

}  // namespace

PyResult cross_correlation_at_lag(PyValue x, PyValue y, PyValue k) {
  NUVO_TRY(pair, check_xy(x, y));
  NUVO_TRY(xs, py_getitem(pair, make_int(0)));
  NUVO_TRY(ys, py_getitem(pair, make_int(1)));
  NUVO_TRY(lag, checked_lag(xs, k, "the lag k"));
  NUVO_TRY(ccf, correlations(xs, ys, {lag.as_int()}));
  return outputs({{"ccf", make_float(ccf.front())}});
}

PyResult cross_correlation_best_lag(PyValue x, PyValue y, PyValue K) {
  NUVO_TRY(pair, check_xy(x, y));
  NUVO_TRY(xs, py_getitem(pair, make_int(0)));
  NUVO_TRY(ys, py_getitem(pair, make_int(1)));
  NUVO_TRY(largest, checked_lag(xs, K, "the largest lag K"));
  // The lags -K..K: twice the products of one autocorrelation list.
  NUVO_TRY(n, py_len(xs));
  NUVO_CHECK(check_lag_bound("the largest lag K", largest.as_int(), n.as_int(), 2.0));
  NUVO_TRY(lowest, py_neg(largest));
  NUVO_TRY(past, py_add(largest, make_int(1)));
  NUVO_TRY(start, to_index(lowest));
  NUVO_TRY(stop, to_index(past));
  NUVO_TRY(lags, py_sorted(make_list(range_list(1, start, stop)), lag_tie_key(), false));
  std::vector<std::int64_t> order;
  for (const PyValue& k : seq_view(lags)) order.push_back(k.as_int());
  NUVO_TRY(r, correlations(xs, ys, order));
  PyValue best_lag = make_none();
  double best_r = 0.0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    bool better = best_lag.is(Kind::None);
    if (!better) {
      NUVO_CHECK(charge_steps(1));
      better = std::fabs(best_r) < std::fabs(r[i]);
    }
    if (better) {
      best_lag = make_int(order[i]);
      best_r = r[i];
    }
  }
  return outputs({{"lag", best_lag}, {"ccf", make_float(best_r)}});
}

}  // namespace time_series
