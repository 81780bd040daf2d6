#pragma once
// The values a smoothing recursion runs on: the series and its start level
// in a frame where the errors keep their digits whatever the level or the
// unit. The series is read where it lies and moved into the frame value by
// value as the recursion reads it: no copy of it is made.
#include <cmath>
#include <cstddef>
#include <span>

#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/series_frame.h"
#include "py/value.h"

namespace time_series {

struct RunValues {
  SeriesInFrame values;  // the series, in the frame
  double start;          // the start level, in the frame
  SeriesFrame frame;
  // The unit the residuals are squared in (frame_keeping_values).
  int squares_exponent;
  std::span<const double> series;  // the series, in its own unit
  // The series' largest magnitude, in its own unit: the frame's pass over
  // the series found it (FrameCarriers::series_largest).
  double scale;

  // Whether the start lies off the series (starts_off_series), where the
  // ladder starts at the pair run. A start no farther off than
  // the first value allows is not, whatever the largest: the series' largest
  // magnitude is sought only beyond that.
  bool starts_off() const {
    if (values.size() > 0 && !starts_off_series(std::fabs(values[0]), {start})) return false;
    return starts_off_series(frame.is_identity() ? scale : values.largest_magnitude(), {start});
  }
};

// `series` a checked list of floats, not empty, which must live unchanged
// while the values are read; `frame_of` gives the frame of the series with
// the start level after it (FrameCarriers, whose extremes it finds), whose
// unit is left out where it would lose a value.
template <class FrameOf>
RunValues run_values(const nuvo::PyValue& series, double start, FrameOf frame_of) {
  const std::span<const double> items = float_view(series);
  const FrameCarriers carriers(items, start);
  const KeptFrame kept = frame_keeping_values(carriers, frame_of(carriers));
  const SeriesFrame frame = kept.frame;
  return {SeriesInFrame(items, frame),
          frame.is_identity() ? start : series_into(start, frame),
          frame,
          kept.squares_exponent,
          items,
          carriers.series_largest()};
}

}  // namespace time_series
