/*
 * Takes results computed on a series in its frame back to the series' own scale. fitted_in_frame
 * chooses the frame, fits the framed series and sends the resulting dict through outputs_back,
 * while statistic_back converts a single number and refuses what a double cannot hold.
 */
#include "procedures/frame_outputs.h"

#include <cmath>
#include <string>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/framed_series.h"
#include "py/repr.h"

namespace time_series {

using namespace nuvo;

PyResult outputs_back(const PyValue& result, const SeriesFrame& frame, OutputMoves moves) {
  if (frame.is_identity()) return result;
  std::vector<std::pair<PyValue, PyValue>> entries;
  for (const auto& [key, value] : dict_pairs(result)) {
    PyValue moved = value;
    for (const auto& [name, move] : moves) {
      if (py_str(key) != name) continue;
      if (value.is(Kind::Float)) {
        moved = make_float(moved_back(value.as_float(), frame, move));
      } else {
        // A named output that is not a float is read as a list of floats, so a move must not name
        // a text or None.
        std::vector<double> items = float_items(value);
        for (double& v : items) v = moved_back(v, frame, move);
        moved = float_list(items);
      }
    }
    entries.emplace_back(key, std::move(moved));
  }
  return make_dict(std::move(entries));
}

PyResult statistic_back(double v, const SeriesFrame& frame, int power, std::string_view what) {
  if (frame.is_identity()) return make_float(v);
  const double back = unit_back(v, frame, power);
  if (!std::isfinite(back)) return refuse(too_large_to_compute(what));
  // With a unit of 2^-600 and power 2, v = 1 becomes 2^-1200, which rounds to 0 and is refused; a
  // v of exactly 0 passes.
  if (v != 0.0 && back == 0.0) return refuse(too_small_to_compute(what));
  return make_float(back);
}

PyResult fitted_in_frame(const PyValue& x, const std::function<PyResult(const PyValue&)>& fit, OutputMoves moves,
                         double conditioning) {
  const SeriesFrame frame = series_frame(float_view(x), conditioning);
  if (frame.is_identity()) return fit(x);
  NUVO_TRY(framed_fit, fit(framed_series(x, frame).list));
  return in_double_range(outputs_back(framed_fit, frame, moves), too_large_to_compute("the series"));
}

}  // namespace time_series
