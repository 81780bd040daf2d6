#include "procedures/exponential_smoothing/holt_winters.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "procedures/series_frame.h"
#include "procedures/exponential_smoothing/blend.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/convert.h"
#include "py/methods.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

namespace {

// How the seasonal component meets the rest: added and subtracted, or
// multiplied and divided.
struct Seasonality {
  ArithOp combine;  // forecast from level-and-trend and component
  ArithOp remove;   // observation without a component (or without level-and-trend)
};

Seasonality seasonality(bool multiplicative) {
  if (multiplicative) return {ArithOp::Mul, ArithOp::TrueDiv};
  return {ArithOp::Add, ArithOp::Sub};
}

struct InitialState {
  PyValue level, trend, seasonals;
};

// Level and trend from the means of the first two seasons; the first season's
// components relative to that level. No further normalisation.
std::expected<InitialState, PyError> holt_winters_init(const PyValue& x, const PyValue& m, Seasonality kind) {
  NUVO_TRY(two_m, py_mul(make_int(2), m));
  NUVO_TRY(first_season, py_slice(x, 0, m.as_int()));
  NUVO_TRY(second_season, py_slice(x, m.as_int(), two_m.as_int()));
  NUVO_TRY(S1, py_fsum(first_season));
  NUVO_TRY(l0, py_truediv(S1, m));
  NUVO_TRY(S2, py_fsum(second_season));
  NUVO_TRY(mean2, py_truediv(S2, m));
  NUVO_TRY(rise, py_sub(mean2, l0));
  NUVO_TRY(b0, py_truediv(rise, m));
  PyValue S = make_list({});
  for (const PyValue& v : seq_view(first_season)) {
    NUVO_TRY(component, py_binop(kind.remove, v, l0));
    const PyValue args[] = {std::move(component)};
    NUVO_CHECK(call_method(S, "append", args));
  }
  return InitialState{std::move(l0), std::move(b0), std::move(S)};
}

// y / s when multiplicative (a zero s fails), else y - s.
std::expected<double, PyError> removed(double y, double s, bool multiplicative) {
  if (multiplicative) return float_divide(y, s);
  return y - s;
}

// The recursion and forecast on a checked series, with the smoothing weights
// and the horizon checked too.
PyResult holt_winters_run(const PyValue& series, const PyValue& season, double a, double b, double g,
                          const PyValue& horizon, bool multiplicative) {
  const Seasonality kind = seasonality(multiplicative);
  NUVO_TRY(start, holt_winters_init(series, season, kind));
  const std::span<const double> values = float_view(series);
  std::vector<double> S = float_items(start.seasonals);  // grows by one component per observation
  S.reserve(S.size() + values.size());
  double level = start.level.as_float();
  double trend = start.trend.as_float();
  double sse = 0.0;
  // Per value 19 counted steps. The error's square comes after the third, the
  // two removals (divisions when multiplicative) are the fifth and the tenth.
  constexpr std::uint64_t kSteps = 19;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double y = values[i];
    const double s_i = S[i];
    const double f = level + trend;
    const double one_step = multiplicative ? f * s_i : f + s_i;
    auto e2 = float_square(y - one_step);
    if (!e2) return fail_after(kSteps * i + 3, std::move(e2).error());
    sse = sse + *e2;
    auto deseasoned = removed(y, s_i, multiplicative);
    if (!deseasoned) return fail_after(kSteps * i + 5, std::move(deseasoned).error());
    const double L = blend(a, *deseasoned, f);
    // The new component measures y against f, the previous level plus trend.
    auto seasonal = removed(y, f, multiplicative);
    if (!seasonal) return fail_after(kSteps * i + 10, std::move(seasonal).error());
    S.push_back(blend(g, *seasonal, s_i));
    trend = blend(b, L - level, trend);
    level = L;
  }
  NUVO_CHECK(charge_steps(kSteps * values.size()));
  // The last season's component at the horizon's position in the season.
  NUVO_TRY(n, py_len(series));
  NUVO_TRY(back, py_sub(horizon, make_int(1)));
  NUVO_TRY(offset, py_mod(back, season));
  NUVO_TRY(at, py_add(n, offset));
  const PyValue final_level = make_float(level);
  const PyValue final_trend = make_float(trend);
  const PyValue s = make_float(S[static_cast<std::size_t>(at.as_int())]);
  NUVO_TRY(ahead, py_mul(horizon, final_trend));
  NUVO_TRY(base, py_add(final_level, ahead));
  NUVO_TRY(forecast, py_binop(kind.combine, base, s));
  return outputs({{"forecast", std::move(forecast)},
                    {"level", final_level},
                    {"trend", final_trend},
                    {"sse", make_float(sse)}});
}

// The refusal of a run that leaves the doubles. An additive run can only pass
// the float range with the values themselves; a multiplicative one divides by
// its seasonal factors and by the level plus trend, and in the series' frame
// (its largest value near 1, where a narrow series is scaled) it overflows
// only when one of them comes too near 0 beside the values.
std::string run_refusal(bool multiplicative) {
  if (!multiplicative) return too_large_to_compute("the series");
  return "the multiplicative method leaves double precision on this series (its values span too wide a range, or "
         "its level plus trend comes too near 0): use the additive method, or a series whose values lie nearer "
         "each other";
}

PyResult holt_winters_fit(PyValue x, PyValue m, PyValue alpha, PyValue beta, PyValue gamma, PyValue h, PyValue _m) {
  NUVO_TRY(series, check_finite_floats(x, make_str("the series")));
  NUVO_TRY(season, check_whole(m, make_str("the season length m"), make_int(2), make_int(52)));
  NUVO_TRY(two_seasons, py_mul(make_int(2), season));
  NUVO_CHECK(check_min_length(series, two_seasons, make_str("the series (two full seasons)")));
  NUVO_TRY(alpha_f, check_unit_interval(alpha, make_str("alpha")));
  NUVO_TRY(beta_f, check_unit_interval(beta, make_str("beta")));
  NUVO_TRY(gamma_f, check_unit_interval(gamma, make_str("gamma")));
  NUVO_TRY(horizon, check_whole(h, make_str("the horizon h"), make_int(1), make_int(1000)));
  const bool multiplicative = truthy(_m);
  if (multiplicative) NUVO_CHECK(check_positive_list(series, make_str("the series")));

  // Run in the series' frame where the plain arithmetic would lose digits: an
  // additive fit moves with the level and the unit, a multiplicative one with
  // the unit alone (its frame's level is 0).
  const std::span<const double> values = float_view(series);
  const SeriesFrame frame = multiplicative ? ratio_frame(values) : series_frame(values);
  const PyValue framed = frame.is_identity() ? series : make_float_list(in_frame(values, frame));
  const std::string refusal = run_refusal(multiplicative);
  PyResult run = holt_winters_run(framed, season, alpha_f.as_float(), beta_f.as_float(), gamma_f.as_float(),
                                  horizon, multiplicative);
  NUVO_TRY(fit, refuse_underflow(in_double_range(std::move(run), refusal), refusal));
  return outputs_back(fit, frame, {{"forecast", kOnLevel}, {"level", kOnLevel}, {"trend", 1}, {"sse", 2}});
}

}  // namespace

PyResult holt_winters(PyValue x, PyValue m, PyValue alpha, PyValue beta, PyValue gamma, PyValue h, PyValue _m) {
  return in_double_range(holt_winters_fit(std::move(x), std::move(m), std::move(alpha), std::move(beta),
                                          std::move(gamma), std::move(h), std::move(_m)),
                         too_large_to_compute("the series"));
}

}  // namespace time_series
