/*
 * Seasonal smoothing with level, trend and one component per season position, in an additive or a
 * multiplicative form. holt_winters passes its arguments to holt_winters_fit, which checks them,
 * takes the starting state from holt_winters_init and then updates that state once per
 * observation. A Seasonality value picks the two operators, so both forms share the same code
 * path. The list S is both the history and the lookup table for components, and its indexing
 * depends on exactly one append per observation.
 */
#include "procedures/smoothing/holt_winters.h"

#include <expected>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/smoothing/blend.h"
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

// The two operators undo each other: Add pairs with Sub, Mul with TrueDiv. Changing one without
// the other would break the meaning of the components.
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
  // The two season means lie m steps apart, so their difference is divided by m to get a trend per
  // step. For [1, 3, 5, 7] and m = 2 the means are 2 and 6, giving l0 = 2 and b0 = 2.
  NUVO_TRY(b0, py_truediv(rise, m));
  PyValue S = make_list({});
  for (const PyValue& v : seq_items(first_season)) {
    // Continuing that example, the components are -1 and 1 in the additive form, 0.5 and 1.5 in
    // the multiplicative one.
    NUVO_TRY(component, py_binop(kind.remove, v, l0));
    const PyValue args[] = {std::move(component)};
    NUVO_CHECK(call_method(S, "append", args));
  }
  return InitialState{std::move(l0), std::move(b0), std::move(S)};
}

// _m is the form switch, read by its truth value, while m is the season length.
PyResult holt_winters_fit(PyValue x, PyValue m, PyValue alpha, PyValue beta, PyValue gamma, PyValue h, PyValue _m) {
  NUVO_TRY(series, check_finite_list(x, make_str("the series")));
  NUVO_TRY(season, check_whole(m, make_str("the season length m"), make_int(2), make_int(52)));
  NUVO_TRY(two_seasons, py_mul(make_int(2), season));
  // holt_winters_init averages two complete seasons, so a shorter series would leave its second
  // slice incomplete.
  NUVO_CHECK(check_min_length(series, two_seasons, make_str("the series (two full seasons)")));
  NUVO_TRY(alpha_f, check_unit_interval(alpha, make_str("alpha")));
  NUVO_TRY(beta_f, check_unit_interval(beta, make_str("beta")));
  NUVO_TRY(gamma_f, check_unit_interval(gamma, make_str("gamma")));
  NUVO_TRY(horizon, check_whole(h, make_str("the horizon h"), make_int(1), make_int(1000)));
  const bool multiplicative = truthy(_m);
  // Positive values give a positive starting level, which the multiplicative form uses as a
  // divisor.
  if (multiplicative) NUVO_CHECK(check_positive_list(series, make_str("the series")));
  const Seasonality kind = seasonality(multiplicative);

  NUVO_TRY(start, holt_winters_init(series, season, kind));
  PyValue level = std::move(start.level);
  PyValue trend = std::move(start.trend);
  PyValue S = std::move(start.seasonals);  // grows by one component per observation
  PyValue sse = make_float(0.0);
  std::int64_t i = 0;
  for (const PyValue& y : seq_items(series)) {
    // S begins with m entries and gains one per pass, so S[i] is the component for the same season
    // position one season earlier. For m = 4, observation 4 reads the entry appended by
    // observation 0.
    NUVO_TRY(s_i, py_getitem(S, make_int(i)));
    NUVO_TRY(f, py_add(level, trend));
    NUVO_TRY(one_step, py_binop(kind.combine, f, s_i));
    NUVO_TRY(e, py_sub(y, one_step));
    NUVO_TRY(e2, py_pow(e, make_int(2)));
    NUVO_TRY(total, py_add(sse, e2));
    sse = std::move(total);
    NUVO_TRY(deseasoned, py_binop(kind.remove, y, s_i));
    NUVO_TRY(L, blend(alpha_f, deseasoned, f));
    // The new component measures y against f, the previous level plus trend.
    NUVO_TRY(seasonal, py_binop(kind.remove, y, f));
    NUVO_TRY(component, blend(gamma_f, seasonal, s_i));
    const PyValue args[] = {std::move(component)};
    NUVO_CHECK(call_method(S, "append", args));
    // The rise is measured from the previous level, so level must stay untouched until the new
    // trend is known.
    NUVO_TRY(rise, py_sub(L, level));
    NUVO_TRY(next_trend, blend(beta_f, rise, trend));
    trend = std::move(next_trend);
    level = std::move(L);
    ++i;
  }
  // The last season's component at the horizon's position in the season.
  NUVO_TRY(n, py_len(series));
  // S now holds n + m entries, the last m of them at n to n + m - 1. With n = 8, m = 4 and h = 6
  // the offset is 5 % 4 = 1, so S[9] is used; horizons beyond one season wrap around.
  NUVO_TRY(back, py_sub(horizon, make_int(1)));
  NUVO_TRY(offset, py_mod(back, season));
  NUVO_TRY(at, py_add(n, offset));
  NUVO_TRY(s, py_getitem(S, at));
  NUVO_TRY(ahead, py_mul(horizon, trend));
  NUVO_TRY(base, py_add(level, ahead));
  NUVO_TRY(forecast, py_binop(kind.combine, base, s));
  return outputs({{"forecast", std::move(forecast)},
                    {"level", std::move(level)},
                    {"trend", std::move(trend)},
                    {"sse", std::move(sse)}});
}

}  // namespace

// The result of the fit, success or error, goes through in_double_range together with the message
// for a series too large to compute.
PyResult holt_winters(PyValue x, PyValue m, PyValue alpha, PyValue beta, PyValue gamma, PyValue h, PyValue _m) {
  return in_double_range(holt_winters_fit(std::move(x), std::move(m), std::move(alpha), std::move(beta),
                                          std::move(gamma), std::move(h), std::move(_m)),
                         too_large_to_compute("the series"));
}

}  // namespace time_series
