#pragma once
// The values a smoothing recursion runs on: the series and its start level
// moved together into a frame where the errors keep their digits whatever
// the level or the unit, held once at the series' length.
#include <span>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/series_frame.h"
#include "py/value.h"

namespace time_series {

struct RunValues {
  std::vector<double> values;  // the series, in the frame
  double start;                // the start level, in the frame
  SeriesFrame frame;
  double scale;  // the series' largest magnitude, in its own unit

  // Whether the start lies so far off the series that the plain state is
  // bound to be untrusted (starts_off_series), without a second look at an
  // unmoved series.
  bool starts_off() const {
    return starts_off_series(frame.is_identity() ? scale : largest_magnitude(values), {start});
  }
};

// `series` a checked list of floats; `frame_of` gives the frame of the
// series with the start level after it.
template <class FrameOf>
RunValues run_values(const nuvo::PyValue& series, double start, FrameOf frame_of) {
  const std::span<const double> items = float_view(series);
  RunValues run{{}, 0.0, {}, largest_magnitude(items)};
  run.values.reserve(items.size() + 1);
  run.values.assign(items.begin(), items.end());
  run.values.push_back(start);
  run.frame = frame_of(std::span<const double>(run.values));
  if (!run.frame.is_identity()) move_into_frame(run.values, run.frame);
  run.start = run.values.back();
  run.values.pop_back();
  return run;
}

}  // namespace time_series
