#include "procedures/kalman/local_level_smoother.h"

#include <cmath>
#include <optional>

#include "procedures/body_support.h"
#include "procedures/kalman/local_level_filter.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

namespace {

// m + C * (x_next - m); when x_next - m passes the float range the smoothed
// mean, which lies between m and x_next, is (1 - C) * m + C * x_next.
PyResult smoothed_mean(const PyValue& m, const PyValue& C, const PyValue& x_next) {
  NUVO_TRY(gap, py_sub(x_next, m));
  if (std::isfinite(gap.as_float())) {
    NUVO_TRY(shift, py_mul(C, gap));
    return py_add(m, shift);
  }
  NUVO_TRY(kept, py_sub(make_int(1), C));
  NUVO_TRY(from_m, py_mul(kept, m));
  NUVO_TRY(from_next, py_mul(C, x_next));
  return py_add(from_m, from_next);
}

}  // namespace

PyResult rts_smoother_local_level(PyValue x, PyValue q, PyValue r, PyValue m0, PyValue p0) {
  NUVO_TRY(run, local_level_filter(x, q, r, m0, p0));
  NUVO_TRY(length, py_len(run.estimates));
  NUVO_TRY(n, to_index(length));
  // Copies, overwritten from the end; the last entries stay the filtered ones.
  NUVO_TRY(xs, py_slice(run.estimates, std::nullopt, std::nullopt));
  NUVO_TRY(ps, py_slice(run.variances, std::nullopt, std::nullopt));
  for (std::int64_t t = n - 2; t >= 0; --t) {
    const PyValue at = make_int(t);
    const PyValue after = make_int(t + 1);
    NUVO_TRY(m_t, py_getitem(run.estimates, at));
    NUVO_TRY(P_t, py_getitem(run.variances, at));
    NUVO_TRY(predicted, py_add(P_t, run.q));
    // With q = 0 and p0 = 0 nothing was uncertain: the smoother keeps the filtered values.
    PyValue C = make_float(0.0);
    NUVO_TRY(positive, py_lt(make_int(0), predicted));
    if (positive) {
      NUVO_TRY(ratio, py_truediv(P_t, predicted));
      C = std::move(ratio);
    }
    NUVO_TRY(x_next, py_getitem(xs, after));
    NUVO_TRY(smoothed, smoothed_mean(m_t, C, x_next));
    NUVO_CHECK(py_setitem(xs, at, std::move(smoothed)));
    NUVO_TRY(C2, py_mul(C, C));
    NUVO_TRY(p_next, py_getitem(ps, after));
    NUVO_TRY(excess, py_sub(p_next, predicted));
    NUVO_TRY(change, py_mul(C2, excess));
    NUVO_TRY(variance, py_add(P_t, change));
    NUVO_CHECK(py_setitem(ps, at, std::move(variance)));
  }
  NUVO_TRY(first, py_getitem(xs, make_int(0)));
  NUVO_TRY(first_variance, py_getitem(ps, make_int(0)));
  return outputs(
      {{"smoothed", std::move(xs)}, {"first", std::move(first)}, {"first_variance", std::move(first_variance)}});
}

}  // namespace time_series
