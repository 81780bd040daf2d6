/*
 * Moving averages of a series, trailing or centred. The simple and the linearly weighted average
 * share one check of series and window and slide over the complete windows. The centred average
 * has its own checks, because an even window needs one value more than its length, and hands each
 * position to centred_mean. Windows are summed afresh rather than by a running total, so rounding
 * does not build up along the series.
 */
#include "procedures/smoothing/moving_averages.h"

#include "procedures/checks.h"
#include "procedures/body_support.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"

namespace time_series {

using namespace nuvo;

namespace {

// The checks both trailing averages run: the series as floats and a window k
// from 1 up to the number of values.
std::expected<void, PyError> check_series_and_window(PyValue& x, PyValue& k) {
  // x and k are replaced in place by their checked forms, so callers must go on with the updated
  // variables.
  NUVO_TRY(series, check_finite_list(x, make_str("the series")));
  x = std::move(series);
  NUVO_TRY(window, check_whole(k, make_str("the window k"), make_int(1), make_none()));
  k = std::move(window);
  NUVO_TRY(n, py_len(x));
  // The upper limit for k depends on the series, so it is tested here and not in check_whole. k
  // equal to n is allowed and gives a single window.
  NUVO_TRY(too_long, py_lt(n, k));
  if (too_long) return refuse("the window k must not exceed the number of values");
  return {};
}

// len(x) - k + 1, the number of complete windows.
std::expected<std::int64_t, PyError> window_count(const PyValue& x, const PyValue& k) {
  // Five values with k = 3 give 5 - 3 + 1 = 3 windows. After check_series_and_window the count is
  // at least 1, so the result lists are never empty when their last item is read.
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(spare, py_sub(n, k));
  NUVO_TRY(count, py_add(spare, make_int(1)));
  return to_index(count);
}

}  // namespace

PyResult simple_moving_average(PyValue x, PyValue k) {
  NUVO_CHECK(check_series_and_window(x, k));
  NUVO_TRY(count, window_count(x, k));
  PyValue sma = make_list({});
  for (std::int64_t i = 0; i < count; ++i) {
    const PyValue start = make_int(i);
    // stop is exclusive: for k = 3 the first window covers indices 0, 1 and 2.
    NUVO_TRY(stop, py_add(start, k));
    NUVO_TRY(window, slice(x, start, stop));
    NUVO_TRY(sum, py_fsum(window));
    NUVO_TRY(mean, py_truediv(sum, k));
    NUVO_CHECK(call_method(sma, "append", {&mean, 1}));
  }
  NUVO_TRY(last, py_getitem(sma, make_int(-1)));
  NUVO_TRY(windows, py_len(sma));
  return outputs({{"sma", sma}, {"last", last}, {"count", windows}});
}

PyResult linearly_weighted_moving_average(PyValue x, PyValue k) {
  NUVO_CHECK(check_series_and_window(x, k));
  // The weights 1 to k add up to k (k + 1) / 2, which makes the result a weighted mean. For k = 3
  // the divisor is 6.
  NUVO_TRY(k_next, py_add(k, make_int(1)));
  NUVO_TRY(weight_product, py_mul(k, k_next));
  NUVO_TRY(divisor, py_truediv(weight_product, make_int(2)));
  NUVO_TRY(count, window_count(x, k));
  NUVO_TRY(width, to_index(k));
  PyValue lwma = make_list({});
  for (std::int64_t i = 0; i < count; ++i) {
    const PyValue start = make_int(i);
    PyValue weighted = make_list({});
    for (std::int64_t j = 0; j < width; ++j) {
      const PyValue offset = make_int(j);
      // The newest value in the window gets the largest weight, k. For [3, 3, 6] the sum is 3 + 6
      // + 18 = 27 and the mean 27 / 6 = 4.5.
      NUVO_TRY(weight, py_add(offset, make_int(1)));
      NUVO_TRY(at, py_add(start, offset));
      NUVO_TRY(value, py_getitem(x, at));
      NUVO_TRY(product, py_mul(weight, value));
      NUVO_CHECK(call_method(weighted, "append", {&product, 1}));
    }
    NUVO_TRY(sum, py_fsum(weighted));
    NUVO_TRY(mean, py_truediv(sum, divisor));
    NUVO_CHECK(call_method(lwma, "append", {&mean, 1}));
  }
  NUVO_TRY(last, py_getitem(lwma, make_int(-1)));
  return outputs({{"lwma", lwma}, {"last", last}});
}

namespace {

// The mean of the k values centred on t (k odd, h = k // 2).
PyResult odd_centred_mean(const PyValue& x, const PyValue& t, const PyValue& h, const PyValue& k) {
  // For t = 2 and k = 3, h is 1 and the slice runs from 1 up to but not including 4, which is k
  // values.
  NUVO_TRY(start, py_sub(t, h));
  NUVO_TRY(end, py_add(t, h));
  NUVO_TRY(stop, py_add(end, make_int(1)));
  NUVO_TRY(window, slice(x, start, stop));
  NUVO_TRY(sum, py_fsum(window));
  return py_truediv(sum, k);
}

// The 2 x k mean centred on t (k even, h = k // 2): the k + 1 values around t,
// the two end values at half weight.
PyResult even_centred_mean(const PyValue& x, const PyValue& t, const PyValue& h, const PyValue& k) {
  const PyValue half = make_float(0.5);
  // For t = 2 and k = 4 this is (0.5 * x[0] + x[1] + x[2] + x[3] + 0.5 * x[4]) / 4. The half
  // weights bring the total weight of the five values to exactly k and keep the mean symmetric
  // around t.
  NUVO_TRY(start, py_sub(t, h));
  NUVO_TRY(first, py_getitem(x, start));
  NUVO_TRY(first_half, py_mul(half, first));
  NUVO_TRY(inner_start, py_add(start, make_int(1)));
  NUVO_TRY(end, py_add(t, h));
  NUVO_TRY(inner, slice(x, inner_start, end));
  NUVO_TRY(inner_sum, py_fsum(inner));
  NUVO_TRY(last, py_getitem(x, end));
  NUVO_TRY(last_half, py_mul(half, last));
  NUVO_TRY(head, py_add(first_half, inner_sum));
  NUVO_TRY(sum, py_add(head, last_half));
  return py_truediv(sum, k);
}

}  // namespace

// No bounds are checked here: the caller must keep t - h at or above 0 and t + h below the length,
// pass h = k // 2, and make odd_k match k. A negative start would count from the end of the list.
PyResult centred_mean(const PyValue& x, const PyValue& t, const PyValue& h, const PyValue& k, bool odd_k) {
  return odd_k ? odd_centred_mean(x, t, h, k) : even_centred_mean(x, t, h, k);
}

PyResult centred_moving_average(PyValue x, PyValue k) {
  NUVO_TRY(series, check_finite_list(x, make_str("the series")));
  x = std::move(series);
  NUVO_TRY(window, check_whole(k, make_str("the window k"), make_int(2), make_none()));
  k = std::move(window);
  NUVO_TRY(h, py_floordiv(k, make_int(2)));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(parity, py_mod(k, make_int(2)));
  const bool odd = truthy(parity);
  // An odd k needs k values, an even k needs k + 1.
  PyValue needed = k;
  if (!odd) {
    NUVO_TRY(one_more, py_add(k, make_int(1)));
    needed = std::move(one_more);
  }
  NUVO_TRY(too_short, py_lt(n, needed));
  if (too_short) return refuse("the series is too short for a centred moving average of this length");
  // Centres run from h to n - h - 1, so the window fits on both sides. Five values with k = 4
  // leave the single centre 2, while k = 3 leaves 1, 2 and 3. The length check above guarantees at
  // least one centre.
  NUVO_TRY(from, to_index(h));
  NUVO_TRY(stop_value, py_sub(n, h));
  NUVO_TRY(stop, to_index(stop_value));
  PyValue cma = make_list({});
  for (std::int64_t centre = from; centre < stop; ++centre) {
    const PyValue t = make_int(centre);
    NUVO_TRY(mean, centred_mean(x, t, h, k, odd));
    NUVO_CHECK(call_method(cma, "append", {&mean, 1}));
  }
  // The position is reported counting from 1, so the zero-based first centre h becomes h + 1.
  NUVO_TRY(first_index, py_add(h, make_int(1)));
  NUVO_TRY(first, py_getitem(cma, make_int(0)));
  return outputs({{"cma", cma}, {"first_index", first_index}, {"first", first}});
}

}  // namespace time_series
