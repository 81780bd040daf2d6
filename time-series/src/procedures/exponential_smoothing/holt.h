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

// The common inputs of the linear and the damped method after their checks:
// x a list of floats, alpha and beta floats, l0 and b0 floats (defaults from
// the first two observations), h an int from 1 to 1000.
struct HoltInputs {
  nuvo::PyValue x, alpha, beta, l0, b0, h;
};

// Checks in the order x, its length, alpha, beta, l0, b0, h; the first
// refusal is the error.
std::expected<HoltInputs, nuvo::PyError> holt_inputs(const nuvo::PyValue& x, const nuvo::PyValue& alpha,
                                                     const nuvo::PyValue& beta, const nuvo::PyValue& l0,
                                                     const nuvo::PyValue& b0, const nuvo::PyValue& h);

// {forecast, level, trend, sse} of the recursion damped by phi (1.0 for
// Holt's linear method) as doubles, with the run that gave them. Validates
// nothing: it takes what holt_inputs gave.
struct HoltAnswer {
  double forecast, level, trend, sse;
  Route route;
};
std::expected<HoltAnswer, nuvo::PyError> holt_answer(const HoltInputs& in, const nuvo::PyValue& phi);

// {level, trend, forecast} after one observation y from level l and trend b.
nuvo::PyResult holt_update(nuvo::PyValue l, nuvo::PyValue b, nuvo::PyValue y, nuvo::PyValue alpha,
                           nuvo::PyValue beta, nuvo::PyValue h);

// The same outputs for checked values (an sse of 0), with the run that gave
// them; outputs past the float range are holt_update's refusal.
std::expected<HoltAnswer, nuvo::PyError> holt_update_answer(double l, double b, double y, double alpha, double beta,
                                                            std::int64_t h);

}  // namespace time_series
