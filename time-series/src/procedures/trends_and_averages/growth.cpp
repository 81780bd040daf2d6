#include "procedures/trends_and_averages/growth.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/memory_bound.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

namespace {

// y[t] - y[t - lag] for t = lag .. len(y) - 1; empty when y has lag values or
// fewer. Each difference counts its position's subtraction and its own.
std::expected<std::vector<double>, PyError> lag_differences(std::span<const double> y, std::size_t lag) {
  if (y.size() <= lag) return std::vector<double>();
  const std::size_t count = y.size() - lag;
  NUVO_CHECK(charge_steps(2 * count));
  std::vector<double> out(y.begin() + static_cast<std::ptrdiff_t>(lag), y.end());
  for (std::size_t i = 0; i < count; ++i) out[i] -= y[i];
  return out;
}

// `times` (at least one) passes of lag_differences, the first over y.
std::expected<std::vector<double>, PyError> repeat_differences(std::span<const double> y, std::int64_t times,
                                                               const PyValue& lag) {
  NUVO_TRY(step, to_index(lag));
  NUVO_TRY(differences, lag_differences(y, static_cast<std::size_t>(step)));
  for (std::int64_t pass = 1; pass < times; ++pass) {
    NUVO_TRY(next, lag_differences(differences, static_cast<std::size_t>(step)));
    differences = std::move(next);
  }
  return differences;
}

// (last / first)^(1 / periods) of two positive values whose quotient lies
// below the normal range (rounded to a subnormal or to 0): their powers of two
// taken apart, 2^(k / periods) split into the exact 2^q and 2^(r / periods),
// 0 <= r < periods, so that the root keeps its digits.
double growth_factor(double last, double first, std::int64_t periods) {
  int last_exponent = 0;
  int first_exponent = 0;
  const double mantissas = std::frexp(last, &last_exponent) / std::frexp(first, &first_exponent);
  const std::int64_t k = last_exponent - first_exponent;
  std::int64_t q = k / periods;
  std::int64_t r = k % periods;
  if (r < 0) {
    r += periods;
    --q;
  }
  const double p = static_cast<double>(periods);
  const double root = std::pow(mantissas, 1.0 / p) * std::pow(2.0, static_cast<double>(r) / p);
  return std::ldexp(root, static_cast<int>(q));
}

}  // namespace

PyResult differencing(PyValue x, PyValue d, PyValue D, PyValue s) {
  NUVO_ASSIGN(x, check_finite_list(x, make_str("the series")));
  NUVO_ASSIGN(d, check_whole(d, make_str("the differencing order d"), make_int(0), make_int(3)));
  NUVO_ASSIGN(D, check_whole(D, make_str("the seasonal differencing order D"), make_int(0), make_int(2)));
  NUVO_TRY(orders, py_add(d, D));
  if (values_equal(orders, make_int(0))) return refuse("at least one difference (d or D) is needed");
  if (!values_equal(D, make_int(0))) {
    if (py_is(s, make_none())) return refuse("a seasonal difference needs the seasonal lag s");
    NUVO_ASSIGN(s, check_whole(s, make_str("the seasonal lag s"), make_int(2), make_int(52)));
  }
  // The seasonal passes, then the regular ones (at least one pass in all),
  // the first reading the series in place.
  NUVO_TRY(seasonal_passes, to_index(D));
  NUVO_TRY(regular_passes, to_index(d));
  std::span<const double> passing = float_view(x);
  std::vector<double> differences;
  if (seasonal_passes > 0) {
    NUVO_ASSIGN(differences, repeat_differences(passing, seasonal_passes, s));
    passing = differences;
  }
  if (regular_passes > 0) {
    NUVO_ASSIGN(differences, repeat_differences(passing, regular_passes, make_int(1)));
  }
  const PyValue differenced = make_float_list(std::move(differences));
  NUVO_TRY(length, py_len(differenced));
  NUVO_TRY(empty, py_lt(length, make_int(1)));
  if (empty) return refuse("the series is too short for these differences");
  NUVO_TRY(last, py_getitem(differenced, make_int(-1)));
  return in_double_range(outputs({{"differenced", differenced}, {"last", last}, {"length", length}}),
                         too_large_to_compute("the series"));
}

ListCharges differencing_charges(const KeyRow& row, const nuvo::NativeInputs& inputs) {
  // The seasonal differences are held while two regular passes run over
  // them: a list of doubles more (measured: 89.6 bytes a value on the heap
  // at d = 2 with D = 1, at most 81.6 at other orders, on series texts of 24
  // characters a value).
  constexpr std::uint64_t kHeldListBytes = 9;
  const bool held = whole_setting(inputs, "D", 0, 0, 2) > 0 && whole_setting(inputs, "d", 1, 0, 3) > 1;
  return {row.list_value_bytes + (held ? kHeldListBytes : 0), row.max_list_values};
}

PyResult compound_average_growth_rate(PyValue x) {
  NUVO_ASSIGN(x, check_positive_series(x, 2));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(periods, py_sub(n, make_int(1)));
  NUVO_TRY(last, py_getitem(x, make_int(-1)));
  NUVO_TRY(first, py_getitem(x, make_int(0)));
  NUVO_TRY(ratio, py_truediv(last, first));
  PyValue g;
  if (ratio.as_float() < std::numeric_limits<double>::min()) {
    g = make_float(growth_factor(last.as_float(), first.as_float(), periods.as_int()));
  } else {
    NUVO_TRY(exponent, py_truediv(make_float(1.0), periods));
    NUVO_ASSIGN(g, py_pow(ratio, exponent));
  }
  NUVO_TRY(growth, py_sub(g, make_int(1)));
  NUVO_TRY(rate, round12(growth));
  NUVO_TRY(percent, py_mul(make_int(100), growth));
  NUVO_TRY(rate_percent, round12(percent));
  NUVO_TRY(total_ratio, py_truediv(last, first));
  NUVO_TRY(total, py_sub(total_ratio, make_int(1)));
  NUVO_TRY(total_growth, round12(total));
  // Only growth past the float range leaves a figure infinite: the last value
  // divided by the first, or a hundred times the rate of a single period.
  return in_double_range(
      outputs({{"rate", rate}, {"rate_percent", rate_percent}, {"total_growth", total_growth}, {"periods", periods}}),
      "the growth from the first to the last value is too large for double precision: the last value must be "
      "nearer the first");
}

}  // namespace time_series
