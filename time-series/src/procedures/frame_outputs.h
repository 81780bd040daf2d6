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

// The dict with each named output (a float, or a list of floats) taken back
// from the frame as it moves (kOnLevel or its power of the unit, as in
// series_frame.h); outputs not named stay as they are, and so does the whole
// dict where the frame is the identity.
using OutputMoves = std::initializer_list<std::pair<std::string_view, int>>;
nuvo::PyResult outputs_back(const nuvo::PyValue& result, const SeriesFrame& frame, OutputMoves moves);

// A statistic computed in a frame, back in the series' unit: v times the
// unit's `power`. Past the float range it is refused as too large; below the
// normal range it is the subnormal nearest v's value, and refused as too
// small only where that is 0 and v is not. Where the frame is the identity,
// v as it is.
nuvo::PyResult statistic_back(double v, const SeriesFrame& frame, int power, std::string_view what);

// `fit` of a series of floats in its frame, its outputs taken back as
// `moves` says (an output past the float range then is refused as too
// large); `fit` of the series itself where the frame is the identity. The
// fit's `conditioning` is its design's (least_squares.h).
nuvo::PyResult fitted_in_frame(const nuvo::PyValue& x, const std::function<nuvo::PyResult(const nuvo::PyValue&)>& fit,
                               OutputMoves moves, double conditioning);

}  // namespace time_series
