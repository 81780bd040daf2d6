/*
 * Extends the straight line through the first and last values of a series h steps ahead; the
 * values between do not affect the slope. A rise or an advance that passes the float range is
 * worked out again with headroom.
 */
#include "procedures/trends_and_averages/drift.h"

#include <cmath>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/headroom.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

PyResult drift_forecast(PyValue x, PyValue h) {
  NUVO_ASSIGN(x, check_series(x, 2));
  NUVO_ASSIGN(h, check_whole(h, make_str("the horizon h"), make_int(1), make_int(100000)));
  NUVO_TRY(last, py_getitem(x, make_int(-1)));
  NUVO_TRY(first, py_getitem(x, make_int(0)));
  NUVO_TRY(rise, py_sub(last, first));
  NUVO_TRY(n, py_len(x));
  // At least two values keep this divisor at 1 or more. For [2, 5, 8] the drift is 6 / 2 = 3, and
  // h = 2 forecasts 14.
  NUVO_TRY(steps, py_sub(n, make_int(1)));
  NUVO_TRY(quotient, py_truediv(rise, steps));
  PyValue drift = std::move(quotient);
  // From -1e308 to 1e308 the rise overflows, yet over 4 steps the slope is only 5e307.
  if (passed_float_range(rise)) {
    NUVO_TRY(from, to_float(first));
    NUVO_TRY(to, to_float(last));
    NUVO_TRY(divisor, to_float(steps));
    drift = make_float(slope_with_room(from, to, divisor));
  }
  NUVO_CHECK(check_in_double_range(drift, too_large_to_compute("the series")));
  NUVO_TRY(ahead, py_mul(h, drift));
  NUVO_TRY(sum, py_add(last, ahead));
  PyValue forecast = std::move(sum);
  // An advance past the range can still give a finite forecast when last has the opposite sign.
  if (passed_float_range(ahead)) {
    NUVO_TRY(to, to_float(last));
    NUVO_TRY(times, to_float(h));
    NUVO_TRY(per_step, to_float(drift));
    // With room for the step that passed the float range; infinite when
    // the forecast itself does.
    const auto ahead_of = [times](double from, double slope) { return from + times * slope; };
    forecast = make_float(with_headroom<2>(ahead_of, to, per_step));
  }
  NUVO_CHECK(check_in_double_range(forecast, "the forecast is too large for double precision at this horizon h"));
  return outputs({{"drift", drift}, {"forecast", forecast}});
}

}  // namespace time_series
