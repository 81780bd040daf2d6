/*
 * Measures forecast errors relative to the size of the data, as percentages or as a ratio to a
 * naive forecast's error. Each measure validates its input through check_accuracy_inputs and
 * refuses a zero denominator before dividing by it. The two percentage measures share
 * percent_mean, while the scaled one reuses mean_absolute_of and takes its scale from separate
 * training data.
 */
#include "procedures/change_point/relative_errors.h"

#include <vector>

#include "procedures/body_support.h"
#include "procedures/change_point/accuracy.h"
#include "procedures/checks.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

namespace {

bool any_zero(const std::vector<PyValue>& values) {
  std::vector<bool> zero;
  for (const PyValue& v : values) zero.push_back(values_equal(v, make_int(0)));
  for (bool z : zero)
    if (z) return true;
  return false;
}

// (100 * fsum(terms)) / n: the percentage mean of the terms.
PyResult percent_mean(std::vector<PyValue> terms, const PyValue& n) {
  NUVO_TRY(sum, py_fsum(make_list(std::move(terms))));
  // Scaling comes before the division, and changing that order could change the last bits of the
  // result.
  NUVO_TRY(scaled, py_mul(make_int(100), sum));
  return py_truediv(scaled, n);
}

// |a| + |b|.
PyResult size_sum(const PyValue& a, const PyValue& b) {
  // Taking sizes first keeps opposite signs from cancelling: 3 and -3 give 6, not 0.
  NUVO_TRY(size_a, py_abs(a));
  NUVO_TRY(size_b, py_abs(b));
  return py_add(size_a, size_b);
}

}  // namespace

PyResult mean_absolute_percentage_error(PyValue y, PyValue f) {
  NUVO_TRY(c, check_accuracy_inputs(y, f));
  if (any_zero(seq_items(c.y))) return refuse("MAPE is undefined when an actual value is 0");
  NUVO_TRY(pairs, py_zip(c.e, c.y));
  std::vector<PyValue> terms;
  for (const PyValue& pair : seq_items(pairs)) {
    const std::vector<PyValue>& ey = seq_items(pair);
    NUVO_TRY(ratio, py_truediv(ey[0], ey[1]));
    // The absolute value follows the division, so the sign of a negative actual value drops out
    // too. Actuals 10, 4 with forecasts 8, 5 give terms 0.2 and 0.25, and a mape of 45 / 2 = 22.5.
    NUVO_TRY(term, py_abs(ratio));
    terms.push_back(std::move(term));
  }
  NUVO_TRY(n, py_len(c.e));
  NUVO_TRY(mape, percent_mean(std::move(terms), n));
  return outputs({{"mape", mape}, {"n", n}});
}

PyResult symmetric_mape(PyValue y, PyValue f) {
  NUVO_TRY(c, check_accuracy_inputs(y, f));
  NUVO_TRY(pairs, py_zip(c.y, c.f));
  // This first pass gathers the denominators alone, so that a zero is refused before the second
  // pass divides.
  std::vector<PyValue> sizes;
  for (const PyValue& pair : seq_items(pairs)) {
    const std::vector<PyValue>& yf = seq_items(pair);
    NUVO_TRY(size, size_sum(yf[0], yf[1]));
    sizes.push_back(std::move(size));
  }
  // Only a pair with both values 0 has no relative error.
  if (any_zero(sizes)) return refuse("sMAPE is undefined when an actual value and its forecast are both 0");
  std::vector<PyValue> terms;
  for (const PyValue& pair : seq_items(pairs)) {
    const std::vector<PyValue>& yf = seq_items(pair);
    NUVO_TRY(gap, py_sub(yf[0], yf[1]));
    NUVO_TRY(gap_size, py_abs(gap));
    NUVO_TRY(twice, py_mul(make_int(2), gap_size));
    NUVO_TRY(size, size_sum(yf[0], yf[1]));
    // A term lies between 0 and 2, so the result runs up to 200. Actual 10 and forecast 30 give 40
    // / 40 = 1, or 100 percent.
    NUVO_TRY(term, py_truediv(twice, size));
    terms.push_back(std::move(term));
  }
  NUVO_TRY(n, py_len(c.e));
  NUVO_TRY(smape, percent_mean(std::move(terms), n));
  return outputs({{"smape", smape}, {"n", n}});
}

PyResult mean_absolute_scaled_error(PyValue y_train, PyValue y, PyValue f, PyValue sp) {
  NUVO_TRY(x, check_finite_list(y_train, make_str("the training data")));
  NUVO_TRY(c, check_accuracy_inputs(y, f));
  NUVO_TRY(lag, check_whole(sp, make_str("the seasonal period sp"), make_int(1), make_none()));
  NUVO_TRY(T, py_len(x));
  // Beyond this check T - lag is at least 1, so there is a naive error to average and the divisor
  // is not 0.
  NUVO_TRY(too_short, py_le(T, lag));
  if (too_short) return refuse("the training data must be longer than the seasonal period");
  // The errors of the naive forecast that repeats the value one season back.
  NUVO_TRY(from, to_index(lag));
  NUVO_TRY(stop, to_index(T));
  std::vector<PyValue> naive;
  // Starting at the lag keeps the index back at 0 or above. Training data 1, 3, 2, 6 with sp = 2
  // give sizes 1 and 3, so scale = 4 / 2 = 2.
  for (std::int64_t t = from; t < stop; ++t) {
    const PyValue at = make_int(t);
    NUVO_TRY(back, py_sub(at, lag));
    NUVO_TRY(now, py_getitem(x, at));
    NUVO_TRY(before, py_getitem(x, back));
    NUVO_TRY(gap, py_sub(now, before));
    NUVO_TRY(size, py_abs(gap));
    naive.push_back(std::move(size));
  }
  NUVO_TRY(naive_sum, py_fsum(make_list(std::move(naive))));
  NUVO_TRY(count, py_sub(T, lag));
  NUVO_TRY(scale, py_truediv(naive_sum, count));
  // Also training data that repeat exactly with period sp.
  if (values_equal(scale, make_int(0)))
    return refuse("the naive in-sample error is 0 (constant training data): MASE is undefined");
  // The forecast errors come from y and f, whose length need not match the training data. With mae
  // = 3 and scale = 2, mase is 1.5; a value below 1 beats the naive in-sample average.
  NUVO_TRY(mae, mean_absolute_of(c.e));
  NUVO_TRY(mase, py_truediv(mae, scale));
  return outputs({{"mase", mase}, {"mae", mae}, {"scale", scale}});
}

}  // namespace time_series
