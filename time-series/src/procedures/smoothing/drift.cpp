/*
 * Extends a series along the straight line through its first and last values. The mean change per
 * step is carried h steps beyond the last value, so [2, 4, 8] with h = 2 gives drift 3 and
 * forecast 14.
 */
#include "procedures/smoothing/drift.h"

#include "procedures/checks.h"
#include "procedures/body_support.h"
#include "py/arith.h"
#include "py/builtins.h"

namespace time_series {

using namespace nuvo;

PyResult drift_forecast(PyValue x, PyValue h) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  x = std::move(series);
  // At least two values keep the divisor n - 1 above zero.
  NUVO_CHECK(check_min_length(x, make_int(2), name));
  NUVO_TRY(horizon, check_whole(h, make_str("the horizon h"), make_int(1), make_int(100000)));
  h = std::move(horizon);
  NUVO_TRY(last, py_getitem(x, make_int(-1)));
  NUVO_TRY(first, py_getitem(x, make_int(0)));
  NUVO_TRY(rise, py_sub(last, first));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(steps, py_sub(n, make_int(1)));
  NUVO_TRY(drift, py_truediv(rise, steps));
  NUVO_TRY(ahead, py_mul(h, drift));
  NUVO_TRY(forecast, py_add(last, ahead));
  return outputs({{"drift", drift}, {"forecast", forecast}});
}

}  // namespace time_series
