/*
 * Computes the cross-correlation of two equally long series at one lag, or searches the lags from
 * -K to K for the strongest one. Both entry points run check_xy, then checked_lag, then
 * cross_corr, which relies on those checks for its indices and its divisor. The search differs
 * only in calling cross_corr once per lag and keeping the result of largest size.
 */
#include "procedures/state_space/cross_correlation.h"

#include <cstdint>
#include <span>
#include <vector>

#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/linear_solve.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/power.h"
#include "pymath.h"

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
  // The lengths already agree here, so checking x covers y as well.
  NUVO_CHECK(check_min_length(xs, make_int(3), name_x));
  // A constant series has a standard deviation of 0, which cross_corr would then divide by.
  NUVO_CHECK(check_not_constant(xs, name_x));
  NUVO_CHECK(check_not_constant(ys, name_y));
  return make_tuple({std::move(xs), std::move(ys)});
}

// sqrt(sum of (v - mean) ** 2 / n), the standard deviation with divisor n.
PyResult deviation(const PyValue& values, const PyValue& mean, const PyValue& n) {
  std::vector<PyValue> squares;
  for (const PyValue& v : seq_items(values)) {
    NUVO_TRY(d, py_sub(v, mean));
    NUVO_TRY(square, py_pow(d, make_int(2)));
    squares.push_back(std::move(square));
  }
  NUVO_TRY(total, py_fsum(make_list(std::move(squares))));
  NUVO_TRY(variance, py_truediv(total, n));
  return math_call("sqrt", variance);
}

// (a[t + shift] - m_a) * (b[t] - m_b) for t = 0 .. n - shift - 1.
PyResult shifted_products(const PyValue& a, const PyValue& m_a, const PyValue& b, const PyValue& m_b,
                          const PyValue& shift, const PyValue& n) {
  // With n = 5 and shift = 2 the loop runs t = 0, 1, 2 and pairs a[2], a[3], a[4] with b[0], b[1],
  // b[2].
  NUVO_TRY(count, py_sub(n, shift));
  NUVO_TRY(stop, to_index(count));
  std::vector<PyValue> products;
  for (std::int64_t step = 0; step < stop; ++step) {
    const PyValue t = make_int(step);
    NUVO_TRY(at, py_add(t, shift));
    NUVO_TRY(later, py_getitem(a, at));
    NUVO_TRY(d_later, py_sub(later, m_a));
    NUVO_TRY(early, py_getitem(b, t));
    NUVO_TRY(d_early, py_sub(early, m_b));
    NUVO_TRY(product, py_mul(d_later, d_early));
    products.push_back(std::move(product));
  }
  return make_list(std::move(products));
}

// r(k): x(t + k) with y(t) for k >= 0, x(t) with y(t - k) for k < 0.
PyResult cross_corr(const PyValue& x, const PyValue& y, const PyValue& k) {
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(m_x, series_mean(x));
  NUVO_TRY(m_y, series_mean(y));
  NUVO_TRY(s_x, deviation(x, m_x, n));
  NUVO_TRY(s_y, deviation(y, m_y, n));
  NUVO_TRY(forward, py_le(make_int(0), k));
  PyValue products;
  if (forward) {
    NUVO_TRY(list, shifted_products(x, m_x, y, m_y, k, n));
    products = std::move(list);
  } else {
    // x(t) with y(t + |k|): the same pairs with the series' roles swapped;
    // each product's factors commute exactly.
    NUVO_TRY(shift, py_neg(k));
    // For k = -2 the shift is 2, so y[2] is paired with x[0], y[3] with x[1], and so on.
    NUVO_TRY(list, shifted_products(y, m_y, x, m_x, shift, n));
    products = std::move(list);
  }
  NUVO_TRY(total, py_fsum(products));
  // The divisor stays n although only n - |k| products were summed, so values at long lags are
  // pulled towards 0.
  NUVO_TRY(c, py_truediv(total, n));
  NUVO_TRY(scale, py_mul(s_x, s_y));
  return py_truediv(c, scale);
}

// The tie key (|v|, -v): lags sorted by it run 0, 1, -1, 2, -2, ...
PyValue lag_tie_key() {
  // Lag 2 maps to (2, -2) and lag -2 to (2, 2), so the positive lag of a pair sorts first.
  return make_function([](std::span<const PyValue> args) -> PyResult {
    NUVO_TRY(size, py_abs(args[0]));
    NUVO_TRY(negated, py_neg(args[0]));
    return make_tuple({std::move(size), std::move(negated)});
  });
}

// The upper limit n - 1 leaves at least one overlapping pair. The lower limit 0 also applies to K,
// whose negative lags are derived later.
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
  NUVO_TRY(ccf, cross_corr(xs, ys, lag));
  return outputs({{"ccf", ccf}});
}

PyResult cross_correlation_best_lag(PyValue x, PyValue y, PyValue K) {
  NUVO_TRY(pair, check_xy(x, y));
  NUVO_TRY(xs, py_getitem(pair, make_int(0)));
  NUVO_TRY(ys, py_getitem(pair, make_int(1)));
  NUVO_TRY(largest, checked_lag(xs, K, "the largest lag K"));
  NUVO_TRY(lowest, py_neg(largest));
  // The stop is exclusive, so K + 1 is needed to include K: K = 2 gives the bounds -2 and 3.
  NUVO_TRY(past, py_add(largest, make_int(1)));
  NUVO_TRY(start, to_index(lowest));
  NUVO_TRY(stop, to_index(past));
  // This order decides ties, because the loop below replaces its best only on a strict
  // improvement: the shorter lag wins, then the positive one.
  NUVO_TRY(lags, py_sorted(make_list(range_list(1, start, stop)), lag_tie_key(), false));
  PyValue best_lag = make_none();
  PyValue best_r = make_none();
  for (const PyValue& k : seq_items(lags)) {
    NUVO_TRY(r, cross_corr(xs, ys, k));
    // The first lag, 0, is taken unconditionally, so best_r is a number before py_abs reads it.
    bool better = best_lag.is(Kind::None);
    if (!better) {
      NUVO_TRY(best_size, py_abs(best_r));
      NUVO_TRY(size, py_abs(r));
      // Sizes are compared, not signed values: -0.8 beats 0.6, and the sign is kept in the
      // reported ccf.
      NUVO_TRY(stronger, py_lt(best_size, size));
      better = stronger;
    }
    if (better) {
      best_lag = k;
      best_r = std::move(r);
    }
  }
  return outputs({{"lag", best_lag}, {"ccf", best_r}});
}

}  // namespace time_series
