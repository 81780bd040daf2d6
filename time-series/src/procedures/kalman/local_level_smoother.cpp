#include "procedures/kalman/local_level_smoother.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "procedures/kalman/local_level_filter.h"
#include "procedures/kalman/scalar_update.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

namespace {

// m + C * (x_next - m), or, where that cancels (scalar_update.h), x_next -
// (q / (P + q)) * (x_next - m), with C = P / (P + q); when x_next - m
// passes the float range the smoothed mean, which lies between m and
// x_next, is (1 - C) * m + C * x_next.
std::expected<CarriedState, PyError> smoothed_mean(const CarriedState& m, double C, const CarriedState& x_next,
                                                   double q, double predicted) {
  NUVO_CHECK(charge_steps(1));
  const CarriedState gap = x_next.minus(m);
  if (!std::isfinite(gap.value())) {
    NUVO_CHECK(charge_steps(4));
    return m.times(1.0 - C).plus(x_next.times(C));
  }
  if (cancels_near_one(C, gap.value(), x_next.value())) {
    NUVO_CHECK(charge_steps(3));
    return x_next.minus(gap.times(q / predicted));
  }
  NUVO_CHECK(charge_steps(2));
  return m.plus(gap.times(C));
}

}  // namespace

PyResult rts_smoother_local_level(PyValue x, PyValue q, PyValue r, PyValue m0, PyValue p0) {
  NUVO_TRY(run, local_level_filter(x, q, r, m0, p0));
  const std::int64_t n = static_cast<std::int64_t>(run.means.size());
  // Copies, overwritten from the end; the last entries stay the filtered ones.
  std::vector<CarriedState> xs = run.means;
  NUVO_TRY(ps, py_slice(run.variances, std::nullopt, std::nullopt));
  for (std::int64_t t = n - 2; t >= 0; --t) {
    const PyValue at = make_int(t);
    const PyValue after = make_int(t + 1);
    NUVO_TRY(P_t, py_getitem(run.variances, at));
    NUVO_TRY(predicted, py_add(P_t, run.q));
    // With q = 0 and p0 = 0 nothing was uncertain: the smoother keeps the filtered values.
    PyValue C = make_float(0.0);
    NUVO_TRY(positive, py_lt(make_int(0), predicted));
    if (positive) {
      NUVO_TRY(ratio, py_truediv(P_t, predicted));
      C = std::move(ratio);
    }
    const auto index = static_cast<std::size_t>(t);
    NUVO_TRY(smoothed, smoothed_mean(run.means[index], C.as_float(), xs[index + 1], run.q.as_float(),
                                     predicted.as_float()));
    xs[index] = smoothed;
    NUVO_TRY(C2, py_mul(C, C));
    NUVO_TRY(p_next, py_getitem(ps, after));
    NUVO_TRY(excess, py_sub(p_next, predicted));
    NUVO_TRY(change, py_mul(C2, excess));
    NUVO_TRY(variance, py_add(P_t, change));
    NUVO_CHECK(py_setitem(ps, at, std::move(variance)));
  }
  // The recursion ran in the filter's frame.
  NUVO_TRY(first_variance, py_getitem(ps, make_int(0)));
  return outputs_back(outputs({{"smoothed", means_back(xs, run.frame)},
                               {"first", make_float(xs.front().on_level_back(run.frame))},
                               {"first_variance", std::move(first_variance)}}),
                      run.frame, {{"first_variance", 2}});
}

}  // namespace time_series
