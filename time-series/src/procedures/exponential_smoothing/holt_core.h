#pragma once
// Holt's level and trend recursion, shared by the linear and the damped
// procedures: the checks of their common inputs with the defaults filled in,
// the frame the recursion runs in, and the recursion with its squared-error
// sum and h-step forecast.
#include <expected>

#include "procedures/recursion_ladder.h"
#include "procedures/series_frame.h"
#include "py/value.h"

namespace time_series {

// The common inputs after their checks: x a list of floats, alpha and
// beta floats, l0 and b0 floats (defaults from the first two observations),
// h an int from 1 to 1000.
struct HoltInputs {
  nuvo::PyValue x, alpha, beta, l0, b0, h;
};

// Checks in the order x, its length, alpha, beta, l0, b0, h; the first
// refusal is the error.
std::expected<HoltInputs, nuvo::PyError> holt_inputs(const nuvo::PyValue& x, const nuvo::PyValue& alpha,
                                                     const nuvo::PyValue& beta, const nuvo::PyValue& l0,
                                                     const nuvo::PyValue& b0, const nuvo::PyValue& h);

// The frame of the values that carry the level (a series and its start, or
// a level and an observation), where the errors and the trend keep their
// digits whatever the level or the unit. Its unit stays that of the series
// where the trend would not scale into it exactly, or would pass 2^400 there
// (a start trend far beyond the series, whose squared errors could overflow).
// A unit that would lose a value is left out where the frame is used
// (frame_keeping_values).
SeriesFrame trend_frame(const FrameCarriers& carriers, double trend);

// {forecast, level, trend, sse} of the recursion damped by phi (1.0 for
// Holt's linear method). Validates nothing: it takes what holt_inputs gave.
nuvo::PyResult holt_core(const HoltInputs& in, const nuvo::PyValue& phi);

// The same outputs as doubles, with the run that gave them.
struct HoltAnswer {
  double forecast, level, trend, sse;
  Route route;
};
std::expected<HoltAnswer, nuvo::PyError> holt_answer(const HoltInputs& in, const nuvo::PyValue& phi);

}  // namespace time_series
