#include "procedures/exponential_smoothing/holt_core.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "procedures/series_frame.h"
#include "procedures/exponential_smoothing/blend.h"
#include "procedures/exponential_smoothing/recursion_steps.h"
#include "procedures/exponential_smoothing/simple.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

std::expected<HoltInputs, PyError> holt_inputs(const PyValue& x, const PyValue& alpha, const PyValue& beta,
                                               const PyValue& l0, const PyValue& b0, const PyValue& h) {
  NUVO_TRY(series, check_finite_list(x, make_str("the series")));
  NUVO_CHECK(check_min_length(series, make_int(2), make_str("the series")));
  NUVO_TRY(a, check_unit_interval(alpha, make_str("alpha")));
  NUVO_TRY(b, check_unit_interval(beta, make_str("beta")));
  // Only None selects a default: an explicit 0 is a start like any other.
  NUVO_TRY(level, initial_level(series, l0));
  PyValue trend;
  if (b0.is(Kind::None)) {
    NUVO_TRY(second, py_getitem(series, make_int(1)));
    NUVO_TRY(first, py_getitem(series, make_int(0)));
    NUVO_TRY(rise, py_sub(second, first));
    trend = std::move(rise);
  } else {
    NUVO_TRY(given, check_finite(b0, make_str("the initial trend")));
    trend = std::move(given);
  }
  NUVO_TRY(horizon, check_whole(h, make_str("the horizon h"), make_int(1), make_int(1000)));
  return HoltInputs{std::move(series), std::move(a), std::move(b), std::move(level), std::move(trend),
                    std::move(horizon)};
}

SeriesFrame trend_frame(std::span<const double> carriers, double trend) {
  SeriesFrame frame = series_frame(carriers);
  const std::optional<double> framed_trend = exactly_into_frame(trend, frame, 1);
  if (!framed_trend || std::fabs(*framed_trend) > 0x1p400) frame.exponent = 0;
  return frame;
}

PyResult holt_core(const HoltInputs& in, const PyValue& phi) {
  std::vector<double> values = float_items(in.x);
  const double a = in.alpha.as_float();
  const double b = in.beta.as_float();
  const double damping_factor = phi.as_float();
  // The recursion runs in the frame of the series and its start level.
  values.push_back(in.l0.as_float());
  const SeriesFrame frame = trend_frame(values, in.b0.as_float());
  if (!frame.is_identity()) values = in_frame(values, frame);
  const double start_level = values.back();
  values.pop_back();
  // A start far from the series keeps the level far from it for as long as
  // alpha is small: level and trend then carry their rounding errors.
  const bool carry = starts_off_series(values, {start_level});
  CarriedState level(start_level, carry);
  CarriedState trend(unit_into(in.b0.as_float(), frame), carry);
  double sse = 0.0;
  // Per value 14 counted steps; the error's square comes after the third.
  for (std::size_t t = 0; t < values.size(); ++t) {
    const CarriedState y(values[t], false);
    const CarriedState f = level.plus(trend.times(damping_factor));
    auto e2 = float_square(y.minus(f).value());
    if (!e2) return fail_after(14 * t + 3, std::move(e2).error());
    sse = sse + *e2;
    // L = alpha * y + (1 - alpha) * f, as blend() forms it, and trend =
    // beta * (L - level) + ((1 - beta) * phi) * trend. A carried state takes
    // the same weights unrounded, f + alpha (y - f) and phi trend + beta
    // ((L - level) - phi trend): a rounded 1 - alpha or (1 - beta) phi would
    // cost a far state its last place at every step again.
    const CarriedState L = carry ? f.plus(y.minus(f).times(a)) : y.times(a).plus(f.times(1.0 - a));
    const CarriedState damped = trend.times(damping_factor);
    trend = carry ? damped.plus(L.minus(level).minus(damped).times(b))
                  : L.minus(level).times(b).plus(trend.times((1.0 - b) * damping_factor));
    level = L;
  }
  NUVO_CHECK(charge_steps(14 * values.size()));
  // D = phi + phi**2 + ... + phi**h, each power on its own, summed exactly.
  std::vector<PyValue> powers;
  for (std::int64_t i = 1; i <= in.h.as_int(); ++i) {
    NUVO_TRY(p, py_pow(phi, make_int(i)));
    powers.push_back(std::move(p));
  }
  NUVO_TRY(D, py_fsum(make_list(std::move(powers))));
  // The forecast, level + D * trend: two counted steps.
  NUVO_CHECK(charge_steps(2));
  const CarriedState forecast = level.plus(trend.times(D.as_float()));
  return outputs_back(outputs({{"forecast", make_float(forecast.on_level_back(frame))},
                               {"level", make_float(level.on_level_back(frame))},
                               {"trend", make_float(trend.value())},
                               {"sse", make_float(sse)}}),
                      frame, {{"trend", 1}, {"sse", 2}});
}

}  // namespace time_series
