#include "procedures/exponential_smoothing/holt.h"

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"

namespace time_series {

using namespace nuvo;

namespace {

// {forecast, level, trend, sse} of the recursion damped by phi.
PyResult holt_core(const HoltInputs& in, const PyValue& phi) {
  NUVO_TRY(answer, holt_answer(in, phi));
  return outputs({{"forecast", make_float(answer.forecast)},
                  {"level", make_float(answer.level)},
                  {"trend", make_float(answer.trend)},
                  {"sse", make_float(answer.sse)}});
}

}  // namespace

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
  NUVO_TRY(answer, holt_update_answer(level.as_float(), trend.as_float(), obs.as_float(), alpha_f.as_float(),
                                      beta_f.as_float(), horizon.as_int()));
  return in_double_range(outputs({{"level", make_float(answer.level)},
                                  {"trend", make_float(answer.trend)},
                                  {"forecast", make_float(answer.forecast)}}),
                         too_large_to_compute("the level, the trend and the observation"));
}

}  // namespace time_series
