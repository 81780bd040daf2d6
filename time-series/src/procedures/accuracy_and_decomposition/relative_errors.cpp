#include "procedures/accuracy_and_decomposition/relative_errors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "procedures/accuracy_and_decomposition/accuracy.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/headroom.h"
#include "procedures/series_frame.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

namespace {

bool any_zero(std::span<const double> values) { return std::ranges::find(values, 0.0) != values.end(); }

// (100 * fsum(terms)) / n.
PyResult percent_of_sum(std::span<const double> terms, const PyValue& n) {
  NUVO_TRY(sum, float_fsum(terms));
  NUVO_TRY(scaled, py_mul(make_int(100), make_float(sum)));
  return py_truediv(scaled, n);
}

// |a| + |b|.
double size_sum(double a, double b) { return std::fabs(a) + std::fabs(b); }

// The frame of room for a sum of relative terms: a term, their sum or a
// hundred times it past the float range is formed on terms scaled by 2^-64,
// exact for every term that counts beside so large a sum.
constexpr SeriesFrame kSumRoom{0.0, 64};

// |y - f| / |y| moved into `room`: where the quotient passes the float
// range, the difference of the halves (exact for values that large) over
// |y|, in a frame of one place less.
double relative_term(double y, double f, SeriesFrame room) {
  const double quotient = std::fabs(y - f) / std::fabs(y);
  if (std::isfinite(quotient)) return unit_into(quotient, room);
  constexpr SeriesFrame kHalf{0.0, 1};
  const double half_gap = std::fabs(unit_into(y, kHalf) - unit_into(f, kHalf));
  return unit_into(half_gap / std::fabs(y), {0.0, room.exponent - 1});
}

// 2 |y - f| / (|y| + |f|), a ratio, with room of two binary places where
// the plain steps pass the float range (twice the gap of halves still could).
double symmetric_term(double y, double f) {
  const auto term_of = [](double actual, double forecast) {
    return 2.0 * std::fabs(actual - forecast) / size_sum(actual, forecast);
  };
  const double term = term_of(y, f);
  if (std::isfinite(term)) return term;
  return with_headroom<2, 0>(term_of, y, f);
}

}  // namespace

PyResult mean_absolute_percentage_error(PyValue y, PyValue f) {
  NUVO_TRY(c, check_accuracy_lists(y, f));
  const std::vector<double> ys = float_items(c.y);
  if (any_zero(ys)) return refuse("MAPE is undefined when an actual value is 0");
  const std::vector<double> fs = float_items(c.f);
  std::vector<double> terms(ys.size());
  for (std::size_t t = 0; t < terms.size(); ++t) terms[t] = relative_term(ys[t], fs[t], SeriesFrame{});
  NUVO_CHECK(charge_steps(terms.size()));
  NUVO_TRY(n, py_len(c.e));
  PyResult mean = percent_of_sum(terms, n);
  if (mean ? passed_float_range(*mean) : mean.error().kind == ErrorKind::Overflow) {
    // The same steps in the room for the sum, the mean taken back.
    for (std::size_t t = 0; t < terms.size(); ++t) terms[t] = relative_term(ys[t], fs[t], kSumRoom);
    NUVO_TRY(scaled, percent_of_sum(terms, n));
    NUVO_TRY(value, to_float(scaled));
    mean = make_float(unit_back(value, kSumRoom));
  }
  // What still passes the range is a percentage no double holds: an actual
  // value near 0 beside its error, which no rescaling of both series changes.
  NUVO_TRY(mape, in_double_range(std::move(mean),
                                 "an actual value is too close to 0 beside its error for the percentage error to fit "
                                 "in double precision: MAPE needs actual values away from 0"));
  return outputs({{"mape", mape}, {"n", n}});
}

PyResult symmetric_mape(PyValue y, PyValue f) {
  NUVO_TRY(c, check_accuracy_lists(y, f));
  const std::vector<double> ys = float_items(c.y);
  const std::vector<double> fs = float_items(c.f);
  std::vector<double> terms(ys.size());
  for (std::size_t t = 0; t < ys.size(); ++t) terms[t] = size_sum(ys[t], fs[t]);
  NUVO_CHECK(charge_steps(ys.size()));
  // Only a pair with both values 0 has no relative error.
  if (any_zero(terms)) return refuse("sMAPE is undefined when an actual value and its forecast are both 0");
  // The gap, its double and the size again, then the quotient.
  NUVO_CHECK(charge_steps(4 * ys.size()));
  for (std::size_t t = 0; t < ys.size(); ++t) terms[t] = symmetric_term(ys[t], fs[t]);
  NUVO_TRY(n, py_len(c.e));
  // Each term is at most 2, so the sum stays far inside the range.
  NUVO_TRY(smape, percent_of_sum(terms, n));
  return outputs({{"smape", smape}, {"n", n}});
}

PyResult mean_absolute_scaled_error(PyValue y_train, PyValue y, PyValue f, PyValue sp) {
  NUVO_TRY(x, check_finite_list(y_train, make_str("the training data")));
  NUVO_TRY(c, check_accuracy_inputs(y, f));
  NUVO_TRY(lag, check_whole(sp, make_str("the seasonal period sp"), make_int(1), make_none()));
  NUVO_TRY(T, py_len(x));
  NUVO_TRY(too_short, py_le(T, lag));
  if (too_short) return refuse("the training data must be longer than the seasonal period");
  // The errors of the naive forecast that repeats the value one season back.
  NUVO_TRY(from, to_index(lag));
  const std::vector<double> train = float_items(x);
  const auto season = static_cast<std::size_t>(from);
  // Per term: the index one season back and the gap.
  std::vector<double> naive(train.size() - season);
  for (std::size_t t = season; t < train.size(); ++t) naive[t - season] = std::fabs(train[t] - train[t - season]);
  NUVO_CHECK(charge_steps(2 * naive.size()));
  const std::string too_large_train = too_large_to_compute("the training data");
  NUVO_TRY(sum, refuse_overflow(float_fsum(naive), too_large_train));
  const PyValue naive_sum = make_float(sum);
  NUVO_CHECK(check_in_double_range(naive_sum, too_large_train));
  NUVO_TRY(count, py_sub(T, lag));
  NUVO_TRY(scale, py_truediv(naive_sum, count));
  // Also training data that repeat exactly with period sp.
  if (values_equal(scale, make_int(0)))
    return refuse("the naive in-sample error is 0 (constant training data): MASE is undefined");
  NUVO_TRY(mae, mean_absolute_of(c.e));
  NUVO_TRY(mase, py_truediv(mae, scale));
  // A finite mean error over a finite scale past the float range: the
  // training data vary too little for the errors, whatever the units.
  if (passed_float_range(mase) && !passed_float_range(mae))
    return refuse(
        "the training data vary too little beside the forecast errors for MASE to fit in double precision: "
        "MASE needs training data that vary more");
  return in_double_range(outputs({{"mase", mase}, {"mae", mae}, {"scale", scale}}),
                         too_large_to_compute("the training data, the actual values and the forecasts"));
}

}  // namespace time_series
