#include "procedures/exponential_smoothing/holt.h"

#include <array>
#include <cmath>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/exponential_smoothing/blend.h"
#include "procedures/exponential_smoothing/holt_core.h"
#include "procedures/frame_outputs.h"
#include "procedures/series_frame.h"
#include "py/arith.h"

namespace time_series {

using namespace nuvo;

PyResult holt_linear_trend(PyValue x, PyValue alpha, PyValue beta, PyValue l0, PyValue b0, PyValue h) {
  NUVO_TRY(in, holt_inputs(x, alpha, beta, l0, b0, h));
  return in_double_range(holt_core(in, make_float(1.0)), too_large_to_compute("the series and the initial values"));
}

PyResult holt_damped_trend(PyValue x, PyValue alpha, PyValue beta, PyValue phi, PyValue l0, PyValue b0,
                           PyValue h) {
  NUVO_TRY(in, holt_inputs(x, alpha, beta, l0, b0, h));
  NUVO_TRY(damping, check_unit_interval(phi, make_str("the damping parameter phi")));
  return in_double_range(holt_core(in, damping), too_large_to_compute("the series and the initial values"));
}

PyResult holt_update(PyValue l, PyValue b, PyValue y, PyValue alpha, PyValue beta, PyValue h) {
  NUVO_TRY(level, check_finite(l, make_str("the previous level")));
  NUVO_TRY(trend, check_finite(b, make_str("the previous trend")));
  NUVO_TRY(obs, check_finite(y, make_str("the new observation")));
  NUVO_TRY(alpha_f, check_unit_interval(alpha, make_str("alpha")));
  NUVO_TRY(beta_f, check_unit_interval(beta, make_str("beta")));
  NUVO_TRY(horizon, check_whole(h, make_str("the horizon h"), make_int(1), make_int(1000)));
  // The step runs in the frame of the level and the observation, where the
  // new trend keeps its digits whatever their level or unit.
  const std::array<double, 2> anchors{level.as_float(), obs.as_float()};
  const SeriesFrame frame = trend_frame(anchors, trend.as_float());
  if (!frame.is_identity()) {
    const std::vector<double> framed = in_frame(anchors, frame);
    level = make_float(framed[0]);
    obs = make_float(framed[1]);
    trend = make_float(unit_into(trend.as_float(), frame));
  }
  NUVO_TRY(f, py_add(level, trend));
  NUVO_TRY(L, blend(alpha_f, obs, f));
  NUVO_TRY(rise, py_sub(L, level));
  NUVO_TRY(T, blend(beta_f, rise, trend));
  NUVO_TRY(ahead, py_mul(horizon, T));
  NUVO_TRY(forecast, py_add(L, ahead));
  return in_double_range(
      outputs_back(outputs({{"level", std::move(L)}, {"trend", std::move(T)}, {"forecast", std::move(forecast)}}),
                   frame, {{"level", kOnLevel}, {"trend", 1}, {"forecast", kOnLevel}}),
      too_large_to_compute("the level, the trend and the observation"));
}

}  // namespace time_series
