#include "procedures/ar_models/ar_forecasts.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/lag_polynomials.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/memory_bound.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"

namespace time_series {

using namespace nuvo;

namespace {

// fsum of phi[i] * values[-1 - i] for i = 0 .. len(phi) - 1: the AR part of
// the next value, exactly rounded.
PyResult ar_part(const PyValue& phi, const PyValue& values) {
  std::vector<PyValue> terms;
  for (std::size_t i = 0; i < seq_size(phi); ++i) {
    const PyValue at = make_int(static_cast<std::int64_t>(i));
    NUVO_TRY(back, py_sub(make_int(-1), at));
    NUVO_TRY(coefficient, py_getitem(phi, at));
    NUVO_TRY(value, py_getitem(values, back));
    NUVO_TRY(term, py_mul(coefficient, value));
    terms.push_back(std::move(term));
  }
  return py_fsum(make_list(std::move(terms)));
}

// The most forecast terms (one coefficient times one past value, about 34 ns
// in the runtime's steps) the h forecasts may take, twice over (the answer
// and its self-check): some 27 s. The stationarity test of
// arima_p10_forecast adds about 0.3 of a term per p^2.
constexpr double kMaxForecastTerms = 4e8;
constexpr double kStepDownPerTerm = 0.3;

// Refuses more coefficients than the forecasts (and, with `root_test`, the
// stationarity test) can take within the time bound at horizon h.
std::expected<void, PyError> check_order_bound(std::int64_t p, std::int64_t h, bool root_test) {
  const std::int64_t max_p = largest_within(0, p, kMaxForecastTerms, [&](std::int64_t order) {
    const auto pf = static_cast<double>(order);
    return pf * static_cast<double>(h) + (root_test ? kStepDownPerTerm * pf * pf : 0.0);
  });
  return check_time_bound("the list of coefficients", p, max_p, "a horizon of " + std::to_string(h));
}

PyResult check_horizon(const PyValue& h) {
  return check_whole(h, make_str("the horizon h"), make_int(1), make_int(500));
}

// The forecasts and the last of them, the procedures' result.
// Forecasts past the float range are refused with `too_large`.
PyResult forecasts_result(const PyValue& out, std::string_view too_large) {
  NUVO_TRY(last, py_getitem(out, make_int(-1)));
  return in_double_range(outputs({{"forecasts", out}, {"forecast", last}}), too_large);
}

}  // namespace

PyResult ar_forecast(PyValue x, PyValue phi, PyValue c, PyValue h) {
  NUVO_TRY(series, check_finite_list(x, make_str("the series")));
  NUVO_TRY(coefficients, check_finite_list(phi, make_str("the coefficients")));
  NUVO_TRY(constant, check_finite(c, make_str("the constant")));
  NUVO_TRY(steps, check_horizon(h));
  NUVO_TRY(p, py_len(coefficients));
  NUVO_CHECK(check_order_bound(p.as_int(), steps.as_int(), false));
  NUVO_TRY(n, py_len(series));
  NUVO_TRY(too_short, py_lt(n, p));
  if (too_short) return refuse("the series needs at least p values");
  const PyValue hist = make_list(seq_view(series).values());
  const PyValue out = make_list({});
  for (std::int64_t j = 0; j < steps.as_int(); ++j) {
    NUVO_TRY(s, ar_part(coefficients, hist));
    NUVO_TRY(xhat, py_add(constant, s));
    NUVO_CHECK(call_method(hist, "append", std::span(&xhat, 1)));
    NUVO_CHECK(call_method(out, "append", std::span(&xhat, 1)));
  }
  return forecasts_result(out, too_large_to_compute("the series, the coefficients and the constant"));
}

PyResult arima_p10_forecast(PyValue x, PyValue phi, PyValue h) {
  NUVO_TRY(series, check_finite_list(x, make_str("the series")));
  NUVO_TRY(coefficients, check_finite_list(phi, make_str("the coefficients")));
  NUVO_TRY(steps, check_horizon(h));
  NUVO_TRY(p, py_len(coefficients));
  NUVO_CHECK(check_order_bound(p.as_int(), steps.as_int(), true));
  NUVO_TRY(n, py_len(series));
  // The length comes before the root test.
  NUVO_TRY(needed, py_add(p, make_int(2)));
  NUVO_TRY(too_short, py_lt(n, needed));
  if (too_short) return refuse("the series needs at least p + 2 values");
  NUVO_TRY(stationary, is_stationary_poly(coefficients));
  if (!truthy(stationary)) return refuse("the AR part must be stationary (every root outside the unit circle)");
  const nuvo::SeqView levels = seq_view(series);
  std::vector<PyValue> changes;
  for (std::size_t j = 1; j < levels.size(); ++j) {
    NUVO_TRY(change, py_sub(levels[j], levels[j - 1]));
    changes.push_back(std::move(change));
  }
  const PyValue d = make_list(std::move(changes));
  NUVO_TRY(level, py_getitem(series, make_int(-1)));
  const PyValue out = make_list({});
  for (std::int64_t j = 0; j < steps.as_int(); ++j) {
    NUVO_TRY(dhat, ar_part(coefficients, d));
    NUVO_CHECK(call_method(d, "append", std::span(&dhat, 1)));
    NUVO_TRY(next_level, py_iadd(level, dhat));
    level = std::move(next_level);
    NUVO_CHECK(call_method(out, "append", std::span(&level, 1)));
  }
  return forecasts_result(out, too_large_to_compute("the series and the coefficients"));
}

}  // namespace time_series
