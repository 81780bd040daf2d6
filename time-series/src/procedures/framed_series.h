#pragma once
// A runtime list of numbers in its frame (series_frame.h), for procedures
// that compute on runtime lists: the frame, the framed doubles, and the
// framed list, which is the list itself where the frame is the identity.
#include <vector>

#include "procedures/series_frame.h"
#include "py/value.h"

namespace time_series {

struct FramedSeries {
  SeriesFrame frame;
  std::vector<double> values;  // empty when an item is not a finite real number
  nuvo::PyValue list;
};

// x in the frame of its values; x itself, in the identity frame, when x is
// not a sequence or an item is not a finite real number (the caller's checks
// refuse those).
FramedSeries framed_series(const nuvo::PyValue& x);

// The same in a frame of the caller's choice.
FramedSeries framed_series(const nuvo::PyValue& x, SeriesFrame frame);

}  // namespace time_series
