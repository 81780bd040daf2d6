#include "procedures/exponential_smoothing/holt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "num/error_free.h"
#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/checks.h"
#include "procedures/exponential_smoothing/holt_step.h"
#include "procedures/exponential_smoothing/rounding_bound.h"
#include "procedures/float_arith.h"
#include "procedures/series_frame.h"
#include "procedures/wide_real.h"

namespace time_series {

using namespace nuvo;

namespace {

// One Holt step's inputs in the frame of the level and the observation.
struct HoltStep {
  double level, trend, obs, alpha, beta;
  std::int64_t horizon;
  SeriesFrame frame;
};

// The new level, trend and forecast in the series' own unit, with their bounds.
struct UpdateRun {
  std::array<BoundedOutput, 3> outputs;
  Route route;
};

// The plain step (holt_step.h, phi 1): L = alpha y + (1 - alpha) (l +
// b), T = beta (L - l) + (1 - beta) b, forecast L + h T, beside the bounds of
// their roundings. One step from given values: f's rounding reaches the level
// only through 1 - alpha, and (1 - beta) rounds once.
UpdateRun plain_update(const HoltStep& in) {
  const PlainHoltStep s = plain_holt_step(HoltFactors(in.alpha, in.beta, 1.0), in.level, in.trend, in.obs);
  const double L = s.L;
  const double T = s.trend;
  const double ahead = static_cast<double>(in.horizon) * T;
  const double forecast = L + ahead;
  const double level_error = kDoubleRounding * ((1.0 - in.alpha) * std::fabs(s.f) + std::fabs(s.new_part) +
                                                2.0 * std::fabs(s.old_part) + std::fabs(L)) +
                             2.0 * kSubnormalSpacing;
  const double trend_error = in.beta * level_error +
                             kDoubleRounding * (in.beta * std::fabs(s.rise) + std::fabs(s.trend_part) +
                                                2.0 * std::fabs(s.kept_trend) + std::fabs(T)) +
                             2.0 * kSubnormalSpacing;
  const double forecast_error = level_error + static_cast<double>(in.horizon) * trend_error +
                                kDoubleRounding * (std::fabs(ahead) + std::fabs(forecast));
  return {{level_output(L, level_error, in.frame), power_output(T, trend_error, in.frame, 1),
           level_output(forecast, forecast_error, in.frame)},
          Route::kPlain};
}

// The same step on a wider state (holt_step.h, phi 1) that `exact` makes of
// a double: a compensated pair, whose products keep their error only up to
// the split limit (error_free.h), or the multiprecision float, its bound
// formed times 2^-exponent (rounding_bound.h).
template <class Exact>
UpdateRun exact_update(const HoltStep& in, int exponent, Exact exact) {
  constexpr bool wide = std::is_same_v<decltype(exact(0.0)), WideReal>;
  const double rounding = wide ? wide_rounding(kBoundBits) : kCarriedRounding;
  const double underflow = wide ? 0.0 : kCarriedUnderflow;
  const auto [damped, f, e, increment, L, trend_increment, T] =
      exact_holt_step(HoltFactors(in.alpha, in.beta, 1.0), exact(in.level), exact(in.trend), in.obs, exact);
  const auto forecast = L.plus(T.times(static_cast<double>(in.horizon)));
  // The magnitudes the step rounds at, each times k; a wide state past the
  // doubles' range is scaled before it is rounded.
  const auto at = [](const auto& state, double k) { return std::fabs(state.times(k).value()); };
  const auto magnitudes = [&](double k) {
    return k * std::fabs(in.level) + k * std::fabs(in.trend) + k * std::fabs(in.obs) + at(f, k) + at(e, k) +
           2.0 * at(increment, k) + at(L, k) + at(T, k);
  };
  // Past the split limit a compensated product keeps no error: nothing then
  // bounds the state.
  const bool products_carried =
      wide || std::max({std::fabs(e.value()), std::fabs(increment.value()), std::fabs(T.value())}) <=
                            nuvo::kSplitLimit;
  const double state_error = products_carried ? times_magnitudes(2.0 * rounding, magnitudes) + 6.0 * underflow
                                              : std::numeric_limits<double>::infinity();
  const double forecast_error =
      state_error * static_cast<double>(1 + in.horizon) +
      times_magnitudes(2.0 * rounding,
                       [&](double k) { return at(forecast, k) + static_cast<double>(in.horizon) * at(T, k); }) +
      2.0 * underflow;
  return {{level_output(L, state_error, in.frame, exponent), power_output(T, state_error, in.frame, 1, exponent),
           level_output(forecast, forecast_error, in.frame, exponent)},
          wide ? Route::kWide : Route::kPair};
}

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

std::expected<HoltUpdateAnswer, PyError> holt_update_answer(double l, double b, double y, double alpha, double beta,
                                                           std::int64_t h) {
  // The step runs in the frame of the level and the observation, where the
  // new trend keeps its digits whatever their level or unit.
  const std::array<double, 2> anchors{l, y};
  const SeriesFrame frame = frame_keeping_values(anchors, trend_frame(anchors, b)).frame;
  const HoltStep step{series_into(l, frame), unit_into(b, frame), series_into(y, frame), alpha, beta, h, frame};
  // Twelve counted steps: the sum, two blends of four, the rise, the product
  // and the forecast.
  NUVO_CHECK(charge_steps(12));
  // An output the plain step takes past the float range (y - l near 2^1024)
  // may yet lie within it: the ladder climbs past it.
  NUVO_TRY(run, run_ladder(
      {1, "the new observation", too_large_to_compute("the level, the trend and the observation"),
       std::max(std::fabs(l), std::fabs(y))},
      std::optional(plain_update(step)),
      [&] { return exact_update(step, 0, [](double v) { return CompensatedPair<SplitProduct>(v); }); },
      [&](long bits) {
        return exact_update(step, bound_exponent(bits), [bits](double v) { return WideReal(v, bits); });
      }));
  return HoltUpdateAnswer{run.outputs[0].value, run.outputs[1].value, run.outputs[2].value, run.route};
}

}  // namespace time_series
