#include "procedures/trends_and_averages/moving_averages.h"

#include <cmath>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "num/window_sums.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/headroom.h"
#include "procedures/memory_bound.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

namespace {

// The checks both trailing averages run: the series as floats and a window k
// from 1 up to the number of values.
std::expected<void, PyError> check_series_and_window(PyValue& x, PyValue& k) {
  NUVO_ASSIGN(x, check_finite_list(x, make_str("the series")));
  NUVO_ASSIGN(k, check_whole(k, make_str("the window k"), make_int(1), make_none()));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(too_long, py_lt(n, k));
  if (too_long) return refuse("the window k must not exceed the number of values");
  return {};
}

// Each window's exact sum divided by `divisor`; a window whose sum passes
// the float range takes its mean apart, as the arithmetic would give it with
// room for the sum.
void window_means(std::span<const double> x, std::size_t width, double divisor, std::vector<double>& sums) {
  for (std::size_t i = 0; i < sums.size(); ++i)
    sums[i] = std::isfinite(sums[i]) ? sums[i] / divisor : mean_beyond_range(x.subspan(i, width), divisor);
}

// len(x) - k + 1, the number of complete windows.
std::expected<std::int64_t, PyError> window_count(const PyValue& x, const PyValue& k) {
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(spare, py_sub(n, k));
  NUVO_TRY(count, py_add(spare, make_int(1)));
  return to_index(count);
}

// Each of the n - k + 1 windows of a weighted average takes k products and
// their exact sum, over a span of k values: its share of the most lag
// products a computation may take.
double weighted_window_work(std::int64_t k, std::int64_t n) {
  return static_cast<double>(n - k + 1) * static_cast<double>(k) / max_lag_products(k);
}

// The work peaks at k = n / 2 and falls again towards k = n: a window is
// refused only between two bounds.
std::expected<void, PyError> check_weighted_window_bound(std::int64_t k, std::int64_t n) {
  const auto work = [n](std::int64_t w) { return weighted_window_work(w, n); };
  if (work(k) <= 1.0) return {};
  const std::int64_t low = largest_within(1, n / 2, 1.0, work);
  // A window past the peak whose work fits again.
  const std::int64_t high = n + 1 - largest_within(1, n / 2, 1.0, [&](std::int64_t w) { return work(n + 1 - w); });
  return refuse("the window k is " + std::to_string(k) + "; with " + values_in(n, "the series") +
                " this computation accepts at most " + std::to_string(low) + " or at least " +
                std::to_string(high) + ", as other windows would take more than about half a minute");
}

// The linearly weighted mean of a window when its weighted sum
// passes the float range: the same products and sum on the values scaled
// down, the quotient scaled back.
double weighted_mean_beyond_range(std::span<const double> window, double divisor) {
  const std::size_t w = window.size();
  return sum_with_headroom(window, static_cast<double>(w), [w, divisor](std::span<const double> scaled) {
    std::vector<double> weighted(w);
    for (std::size_t j = 0; j < w; ++j) weighted[j] = static_cast<double>(j + 1) * scaled[j];
    return nuvo::exact_sum(weighted) / divisor;
  });
}

// The 2 x k centred mean of the k + 1 values `around` when a sum on its way
// passes the float range: the ends at half weight, the same three additions,
// on the values scaled down.
double half_weighted_mean_beyond_range(std::span<const double> around, double divisor) {
  return sum_with_headroom(around, 1.0, [divisor](std::span<const double> scaled) {
    const double inner = nuvo::exact_sum(scaled.subspan(1, scaled.size() - 2));
    const double head = 0.5 * scaled.front() + inner;
    return (head + 0.5 * scaled.back()) / divisor;
  });
}

}  // namespace

PyResult simple_moving_average(PyValue x, PyValue k) {
  NUVO_CHECK(check_series_and_window(x, k));
  NUVO_TRY(count, window_count(x, k));
  NUVO_TRY(width, to_index(k));
  const auto windows = static_cast<std::size_t>(count);
  const auto w = static_cast<std::size_t>(width);
  // Per window its stop bound and the division; the exact sums count none.
  NUVO_CHECK(charge_steps(2 * windows));
  std::vector<double> means = window_sums(float_view(x), w);
  window_means(float_view(x), w, static_cast<double>(w), means);
  const PyValue sma = make_float_list(std::move(means));
  NUVO_TRY(last, py_getitem(sma, make_int(-1)));
  NUVO_TRY(windows_made, py_len(sma));
  return outputs({{"sma", sma}, {"last", last}, {"count", windows_made}});
}

ListCharges weighted_average_charges(const KeyRow& row, const nuvo::NativeInputs& inputs) {
  // The longest series whose windows of k the window bound takes.
  const std::int64_t k = whole_setting(inputs, "k", 1, 1, std::int64_t{1} << 40);
  const std::int64_t longest = largest_within(k, row.max_list_values, 1.0,
                                              [k](std::int64_t n) { return weighted_window_work(k, n); });
  return {row.list_value_bytes, longest};
}

PyResult linearly_weighted_moving_average(PyValue x, PyValue k) {
  NUVO_CHECK(check_series_and_window(x, k));
  NUVO_TRY(k_next, py_add(k, make_int(1)));
  NUVO_TRY(weight_product, py_mul(k, k_next));
  NUVO_TRY(divisor, py_truediv(weight_product, make_int(2)));
  NUVO_TRY(count, window_count(x, k));
  NUVO_TRY(width, to_index(k));
  NUVO_TRY(n, py_len(x));
  NUVO_CHECK(check_weighted_window_bound(width, n.as_int()));
  const std::vector<double> values = float_items(x);
  const auto windows = static_cast<std::size_t>(count);
  const auto w = static_cast<std::size_t>(width);
  // Per weight its value, position and product; per window the division.
  NUVO_CHECK(charge_steps(windows * (3 * w + 1)));
  std::vector<double> weighted(w);
  std::vector<double> means(windows);
  for (std::size_t i = 0; i < windows; ++i) {
    for (std::size_t j = 0; j < w; ++j) weighted[j] = static_cast<double>(j + 1) * values[i + j];
    NUVO_TRY(sum, float_fsum(weighted));
    means[i] = std::isfinite(sum) ? sum / divisor.as_float() : weighted_mean_beyond_range(std::span<const double>(values).subspan(i, w), divisor.as_float());
  }
  const PyValue lwma = float_list(means);
  NUVO_TRY(last, py_getitem(lwma, make_int(-1)));
  return in_double_range(outputs({{"lwma", lwma}, {"last", last}}), too_large_to_compute("the series"));
}

std::expected<std::vector<double>, PyError> centred_means(std::span<const double> x, std::size_t k) {
  const std::size_t h = k / 2;
  const bool odd = k % 2 == 1;
  const auto divisor = static_cast<double>(k);
  if (odd) {
    // Per centre t its bounds t - h, t + h, + 1; the window's exact sum over k.
    NUVO_CHECK(charge_steps(4 * (x.size() - 2 * h)));
    std::vector<double> means = window_sums(x, k);
    window_means(x, k, divisor, means);
    return means;
  }
  // The k + 1 values around t, the two end values at half weight: the bounds,
  // the halves, two additions and the division. The inner k - 1 values start
  // at t - h + 1, from the second value on.
  NUVO_CHECK(charge_steps(8 * (x.size() - 2 * h)));
  std::vector<double> means = window_sums(x.subspan(1, x.size() - 2), k - 1);
  for (std::size_t t = h; t + h < x.size(); ++t) {
    const double head = 0.5 * x[t - h] + means[t - h];
    const double mean = (head + 0.5 * x[t + h]) / divisor;
    means[t - h] = std::isfinite(mean) ? mean : half_weighted_mean_beyond_range(x.subspan(t - h, k + 1), divisor);
  }
  return means;
}

PyResult centred_moving_average(PyValue x, PyValue k) {
  NUVO_ASSIGN(x, check_finite_list(x, make_str("the series")));
  NUVO_ASSIGN(k, check_whole(k, make_str("the window k"), make_int(2), make_none()));
  NUVO_TRY(h, py_floordiv(k, make_int(2)));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(parity, py_mod(k, make_int(2)));
  const bool odd = truthy(parity);
  // An odd k needs k values, an even k needs k + 1.
  PyValue needed = k;
  if (!odd) {
    NUVO_ASSIGN(needed, py_add(k, make_int(1)));
  }
  NUVO_TRY(too_short, py_lt(n, needed));
  if (too_short) return refuse("the series is too short for a centred moving average of this length");
  // n - h, the last centre's bound: computed only for the work step it counts.
  NUVO_CHECK(py_sub(n, h));
  NUVO_TRY(width, to_index(k));
  NUVO_TRY(means, centred_means(float_items(x), static_cast<std::size_t>(width)));
  const PyValue cma = float_list(means);
  NUVO_TRY(first_index, py_add(h, make_int(1)));
  NUVO_TRY(first, py_getitem(cma, make_int(0)));
  return outputs({{"cma", cma}, {"first_index", first_index}, {"first", first}});
}

}  // namespace time_series
