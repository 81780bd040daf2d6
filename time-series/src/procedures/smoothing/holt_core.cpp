/*
 * Holt smoothing with a damped trend, in two stages. holt_inputs checks the raw arguments and
 * fills in a missing starting trend; holt_core then walks the series once, carrying level, trend
 * and the sum of squared one-step errors, and projects the final state h steps ahead. phi reaches
 * holt_core separately, outside the checked inputs, and phi = 1 gives the undamped method.
 */
#include "procedures/smoothing/holt_core.h"

#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/smoothing/blend.h"
#include "procedures/smoothing/simple.h"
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
  // The default start is the first step of the series, so 5, 8, ... starts with trend 3. The
  // length check above guarantees that index 1 exists.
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

PyResult holt_core(const HoltInputs& in, const PyValue& phi) {
  PyValue level = in.l0;
  PyValue trend = in.b0;
  PyValue sse = make_float(0.0);
  for (const PyValue& y : seq_items(in.x)) {
    // The forecast f is formed from the state before y is seen, so e is a true one-step-ahead
    // error.
    NUVO_TRY(damped, py_mul(phi, trend));
    NUVO_TRY(f, py_add(level, damped));
    NUVO_TRY(e, py_sub(y, f));
    NUVO_TRY(e2, py_pow(e, make_int(2)));
    NUVO_TRY(total, py_add(sse, e2));
    sse = std::move(total);
    NUVO_TRY(L, blend(in.alpha, y, f));
    // trend = beta * (L - level) + ((1 - beta) * phi) * trend
    NUVO_TRY(rise, py_sub(L, level));
    // With beta = 0.5, phi = 0.8, level 10, L = 13 and trend 2 the new trend is 0.5 * 3 + 0.5 *
    // 0.8 * 2 = 2.3. The old level is needed for the rise, so level is replaced last.
    NUVO_TRY(rise_part, py_mul(in.beta, rise));
    NUVO_TRY(keep_trend, py_sub(make_int(1), in.beta));
    NUVO_TRY(damping, py_mul(keep_trend, phi));
    NUVO_TRY(trend_part, py_mul(damping, trend));
    NUVO_TRY(next_trend, py_add(rise_part, trend_part));
    trend = std::move(next_trend);
    level = std::move(L);
  }
  // D = phi + phi**2 + ... + phi**h, each power on its own, summed exactly.
  std::vector<PyValue> powers;
  // For phi = 0.5 and h = 3 the powers sum to 0.5 + 0.25 + 0.125 = 0.875 trends ahead; for phi = 1
  // the sum is h itself.
  for (std::int64_t i = 1; i <= in.h.as_int(); ++i) {
    NUVO_TRY(p, py_pow(phi, make_int(i)));
    powers.push_back(std::move(p));
  }
  NUVO_TRY(D, py_fsum(make_list(std::move(powers))));
  NUVO_TRY(ahead, py_mul(D, trend));
  NUVO_TRY(forecast, py_add(level, ahead));
  return outputs({{"forecast", std::move(forecast)},
                    {"level", std::move(level)},
                    {"trend", std::move(trend)},
                    {"sse", std::move(sse)}});
}

}  // namespace time_series
