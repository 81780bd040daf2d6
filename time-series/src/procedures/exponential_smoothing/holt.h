#pragma once
// Holt's linear-trend method, its damped form and a single Holt update.
#include <cstdint>
#include <expected>

#include "procedures/recursion_ladder.h"
#include "py/value.h"

namespace time_series {

// {forecast, level, trend, sse} of Holt's recursion over the series, with the
// forecast level + h * trend.
nuvo::PyResult holt_linear_trend(nuvo::PyValue x, nuvo::PyValue alpha, nuvo::PyValue beta, nuvo::PyValue l0,
                                 nuvo::PyValue b0, nuvo::PyValue h);

// The same with the trend damped by phi in (0, 1], checked after the other
// inputs; the forecast adds (phi + ... + phi**h) * trend.
nuvo::PyResult holt_damped_trend(nuvo::PyValue x, nuvo::PyValue alpha, nuvo::PyValue beta, nuvo::PyValue phi,
                                 nuvo::PyValue l0, nuvo::PyValue b0, nuvo::PyValue h);

// {level, trend, forecast} after one observation y from level l and trend b.
nuvo::PyResult holt_update(nuvo::PyValue l, nuvo::PyValue b, nuvo::PyValue y, nuvo::PyValue alpha,
                           nuvo::PyValue beta, nuvo::PyValue h);

// The same outputs for checked values, with the run that gave them; outputs
// past the float range are holt_update's refusal.
struct HoltUpdateAnswer {
  double level, trend, forecast;
  Route route;
};
std::expected<HoltUpdateAnswer, nuvo::PyError> holt_update_answer(double l, double b, double y, double alpha,
                                                                  double beta, std::int64_t h);

}  // namespace time_series
