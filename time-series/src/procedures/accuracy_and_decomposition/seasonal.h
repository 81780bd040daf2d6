#pragma once
// Classical decomposition: the seasonal indices of a series detrended by a
// centred moving average of one season's length, and the series with its
// seasonal pattern removed. A true flag `_m` makes both multiplicative
// (ratios, indices averaging 1), a false one additive (differences, indices
// summing to 0).
#include <expected>
#include <vector>

#include "procedures/series_frame.h"
#include "py/value.h"

namespace time_series {

// The checked series and its m seasonal indices, both in the series' frame
// (its own level and unit where the plain arithmetic would lose digits: an
// additive decomposition moves with the level, a multiplicative one only with
// the unit); index s belongs to the positions s, s + m, s + 2m, ... of the
// series.
struct SeasonalIndices {
  std::vector<double> x, indices;
  SeriesFrame frame;
};

std::expected<SeasonalIndices, nuvo::PyError> seasonal_indices_core(const nuvo::PyValue& x,
                                                                    const nuvo::PyValue& m,
                                                                    const nuvo::PyValue& multiplicative);

// {indices, first}: the indices and the one of the first observation's season.
nuvo::PyResult seasonal_indices(nuvo::PyValue x, nuvo::PyValue m, nuvo::PyValue multiplicative);

// {adjusted, last}: every value less (or divided by) its season's index.
nuvo::PyResult seasonally_adjusted(nuvo::PyValue x, nuvo::PyValue m, nuvo::PyValue multiplicative);

}  // namespace time_series
