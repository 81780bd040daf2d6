#include "procedures/accuracy_and_decomposition/interpolation.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "panic.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

namespace {

// The checked times and values as floats, t0 as a float and the index i of
// the interval [t_i, t_(i+1)] that holds t0.
struct Bracket {
  PyValue t, y, t0, i;
};

// The largest i in 0 .. n - 2 with t_i <= t0 of increasing times: at an
// inner observed time the interval to its right, at the last time the last
// interval. Counted as the scan it is: n - 1 less one, a comparison per
// interval, and the max over the starts found.
PyResult bracket_index(std::span<const double> t, double t0) {
  const std::size_t intervals = t.size() - 1;
  std::size_t starts = 0;
  for (std::size_t j = 0; j < intervals; ++j) starts += t[j] <= t0;
  if (starts == 0) panic("bracket_index: t0 before the first time");
  NUVO_CHECK(charge_steps(1 + intervals + (starts - 1)));
  return make_int(static_cast<std::int64_t>(starts - 1));
}

std::expected<Bracket, PyError> interp_bracket(const PyValue& t, const PyValue& y, const PyValue& t0) {
  const PyValue times_name = make_str("the times");
  const PyValue values_name = make_str("the values");
  NUVO_TRY(times, check_finite_list(t, times_name));
  NUVO_TRY(values, check_finite_list(y, values_name));
  NUVO_CHECK(check_same_length(times, values, times_name, values_name));
  NUVO_CHECK(check_min_length(times, make_int(2), times_name));
  const std::vector<double> moments = float_items(times);
  for (std::size_t j = 1; j < moments.size(); ++j) {
    if (moments[j] <= moments[j - 1]) {
      NUVO_CHECK(charge_steps(j));
      return refuse("the times must be strictly increasing");
    }
  }
  NUVO_CHECK(charge_steps(moments.size() - 1));
  NUVO_TRY(at, check_finite(t0, make_str("the time t0")));
  NUVO_TRY(first, py_getitem(times, make_int(0)));
  NUVO_TRY(last, py_getitem(times, make_int(-1)));
  NUVO_TRY(after_first, py_le(first, at));
  bool inside = after_first;
  if (inside) {
    NUVO_TRY(before_last, py_le(at, last));
    inside = before_last;
  }
  if (!inside) return refuse("t0 must lie between the first and last time (no extrapolation)");
  NUVO_TRY(i, bracket_index(moments, at.as_float()));
  return Bracket{std::move(times), std::move(values), std::move(at), std::move(i)};
}

// (t0 - t_i) / (t_(i+1) - t_i): 0 at t_i, 1 at t_(i+1).
PyResult weight(const Bracket& b) {
  NUVO_TRY(ti, py_getitem(b.t, b.i));
  NUVO_TRY(offset, py_sub(b.t0, ti));
  NUVO_TRY(next, py_add(b.i, make_int(1)));
  NUVO_TRY(t_next, py_getitem(b.t, next));
  NUVO_TRY(width, py_sub(t_next, ti));
  return py_truediv(offset, width);
}

// y_i and y_(i+1).
std::expected<std::pair<PyValue, PyValue>, PyError> bracket_values(const Bracket& b) {
  NUVO_TRY(yi, py_getitem(b.y, b.i));
  NUVO_TRY(next, py_add(b.i, make_int(1)));
  NUVO_TRY(y_next, py_getitem(b.y, next));
  return std::pair{std::move(yi), std::move(y_next)};
}

}  // namespace

PyResult linear_interpolation(PyValue t, PyValue y, PyValue t0) {
  NUVO_TRY(b, interp_bracket(t, y, t0));
  NUVO_TRY(w, weight(b));
  NUVO_TRY(ends, bracket_values(b));
  const auto& [yi, y_next] = ends;
  // y_i + w * (y_next - y_i): at w = 1 this may differ from y_next in the last bits.
  NUVO_TRY(rise, py_sub(y_next, yi));
  NUVO_TRY(part, py_mul(w, rise));
  NUVO_TRY(value, py_add(yi, part));
  return in_double_range(outputs({{"value", value}}), too_large_to_compute("the values"));
}

PyResult exponential_interpolation(PyValue t, PyValue y, PyValue t0) {
  NUVO_TRY(b, interp_bracket(t, y, t0));
  // Every value, not only the two around t0.
  NUVO_CHECK(check_positive_list(b.y, make_str("the values")));
  NUVO_TRY(w, weight(b));
  NUVO_TRY(ends, bracket_values(b));
  const auto& [yi, y_next] = ends;
  NUVO_TRY(growth, py_truediv(y_next, yi));
  const std::string too_large = too_large_to_compute("the values");
  NUVO_TRY(factor, in_double_range(py_pow(growth, w), too_large));
  NUVO_TRY(v, py_mul(yi, factor));
  NUVO_TRY(value, round12(v));
  return in_double_range(outputs({{"value", value}}), too_large);
}

}  // namespace time_series
