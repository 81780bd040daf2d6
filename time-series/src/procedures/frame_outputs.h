#pragma once
// A result dict computed on a series in its frame (series_frame.h), its
// outputs taken back to the series' own level and unit.
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "procedures/series_frame.h"
#include "py/value.h"

namespace time_series {

// How an output moves with the series: kWithSeries for a value on the
// series' level (a forecast, an intercept), else its power of the unit (1 for
// a slope, 2 for a sum of squares, 0 for a ratio).
inline constexpr int kWithSeries = -1;

// The dict with each named output (a float, or a list of floats) taken back
// from the frame; outputs not named stay as they are.
using OutputMoves = std::initializer_list<std::pair<std::string_view, int>>;
nuvo::PyResult outputs_back(const nuvo::PyValue& result, const SeriesFrame& frame, OutputMoves moves);

// `fit` of a series of floats in its frame, its outputs taken back as
// `moves` says (an output past the float range then is refused as too
// large); `fit` of the series itself where the frame is the identity.
nuvo::PyResult fitted_in_frame(const nuvo::PyValue& x, const std::function<nuvo::PyResult(const nuvo::PyValue&)>& fit,
                               OutputMoves moves);

}  // namespace time_series
