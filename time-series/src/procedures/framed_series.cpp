/*
 * Both overloads read the input into doubles, move them into a frame, either computed from those
 * values or given, and return frame, doubles and list together. One unusable item abandons the
 * whole conversion, and the input comes back as it was.
 */
#include "procedures/framed_series.h"

#include <cmath>
#include <optional>

#include "py/convert.h"

namespace time_series {

using namespace nuvo;

namespace {

// The items as doubles, when each is a finite real number.
std::optional<std::vector<double>> finite_doubles(const PyValue& x) {
  if (!is_seq(x)) return std::nullopt;
  const SeqView items = seq_view(x);
  if (const auto floats = items.floats()) {
    std::vector<double> values(floats->begin(), floats->end());
    for (const double v : values)
      if (!std::isfinite(v)) return std::nullopt;
    return values;
  }
  std::vector<double> values(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto v = to_float(items[i]);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    values[i] = *v;
  }
  return values;
}

FramedSeries in_its_frame(const PyValue& x, std::vector<double> values, SeriesFrame frame) {
  // The identity hands back x itself, so no second list is built.
  if (frame.is_identity()) return {frame, std::move(values), x};
  move_into_frame(values, frame);
  // Built first, because the return moves values away.
  PyValue list = make_float_list(values);
  return {frame, std::move(values), std::move(list)};
}

}  // namespace

FramedSeries framed_series(const PyValue& x) {
  std::optional<std::vector<double>> values = finite_doubles(x);
  if (!values) return {{}, {}, x};
  const SeriesFrame frame = series_frame(*values);
  return in_its_frame(x, std::move(*values), frame);
}

FramedSeries framed_series(const PyValue& x, SeriesFrame frame) {
  std::optional<std::vector<double>> values = finite_doubles(x);
  // The caller's frame is dropped here: x was not moved, so it must not carry that frame.
  if (!values) return {{}, {}, x};
  return in_its_frame(x, std::move(*values), frame);
}

}  // namespace time_series
