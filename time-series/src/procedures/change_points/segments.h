#pragma once
// What the change-point searches share: the series in the frame where every
// segment cost keeps its digits, the mean of one segment x[a:b] and its cost
// computed afresh from the segment's own values.
#include <vector>

#include "procedures/series_frame.h"
#include "py/value.h"

namespace time_series {

// A series of floats in its frame (series_frame.h): less its level and in a
// power-of-two unit where every segment cost is accurate and finite, so the
// searches run on these doubles and find the candidates of the exact
// scaling. Costs go back by the square of the unit.
struct FramedSeries {
  SeriesFrame frame;
  std::vector<double> values;
  nuvo::PyValue list;  // the values as a list: the series itself where the frame is the identity

  double cost_back(double cost) const { return unit_back(cost, frame, 2); }
};

FramedSeries framed_series(const nuvo::PyValue& floats);

// The same in a frame of the caller's choice, one whose unit keeps the
// largest deviation within 2^480, the costs' domain (cost_bounds.h).
FramedSeries framed_series(const nuvo::PyValue& floats, SeriesFrame frame);

// The mean of a list of floats: series_mean, and where the sum passes the
// float range, the mean (which lies among the values) taken apart.
nuvo::PyResult mean_in_range(const nuvo::PyValue& x);

// mean_in_range(x[a:b]); a and b are runtime ints.
nuvo::PyResult slice_mean(const nuvo::PyValue& x, const nuvo::PyValue& a, const nuvo::PyValue& b);

// segment_cost(x[a:b]): 0.0 for an empty slice, else its sum of squared
// deviations from its own mean.
nuvo::PyResult slice_cost(const nuvo::PyValue& x, const nuvo::PyValue& a, const nuvo::PyValue& b);

}  // namespace time_series
