#pragma once
// A Kalman filter of a series runs in the series' frame (series_frame.h):
// the filter is affine-equivariant, so with the series less its level and
// scaled by 2^-e, the initial mean moved and scaled alike and the variances
// scaled by 2^-2e, its means come out moved and scaled the same way, its
// gains unchanged. The means no longer round at the level's last place and
// the products of innovations stay in range.
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/series_frame.h"
#include "py/value.h"

namespace time_series {

// A number input, a float, and how it moves with the series
// (series_frame.h): kOnLevel for a mean, 1 for a velocity, 2 for a variance.
struct FramedInput {
  const nuvo::PyValue& value;
  int move;
};

// The series and the inputs in the frame they run in, in the order given.
// Where the frame is the identity they are the values given, unchanged.
// The series is the list given, read where it lies: each value moves into
// the frame as a run reads it, so a request fills no pages with a copy.
struct KalmanInFrame {
  SeriesFrame frame;
  nuvo::PyValue series;  // as given
  std::vector<nuvo::PyValue> inputs;
  // The series' extremes where the frame's choice found them.
  std::optional<Extremes> series_extremes = std::nullopt;

  // run(measurements) over the series in the frame (over_series_in_frame).
  template <class Run>
  auto over_measurements(Run&& run) const {
    return over_series_in_frame(float_view(series), frame, run);
  }

  // The largest |x_t| of the series in the frame (largest_magnitude): the
  // move into the frame keeps the values' order, so it is one of the
  // extremes' moved where they are known.
  double largest_measured() const {
    const auto largest = [](auto values) { return largest_magnitude(values); };
    if (!series_extremes) return over_measurements(largest);
    return over_series_in_frame(std::array{series_extremes->low, series_extremes->high}, frame, largest);
  }
};

// `series` a list of finite floats. A frame is taken only when every input
// goes into it exactly, a mean up to its shift: a mean whose difference from
// the level rounds (an initial state far from the series) comes in as its
// nearest double, and the filter carries it whole from the value given
// (CarriedState::on_level_into); a variance or mean that would leave the
// normal range keeps the run off the unit. The series' frame is tried first,
// then its level alone, then its unit alone.
KalmanInFrame kalman_in_frame(const nuvo::PyValue& series, std::initializer_list<FramedInput> inputs);

// The same run in the series' unit alone, off its level, or `framed` itself
// where it has no level or a value would not move in exactly. A carried
// mean holds about twice the digits of its size in the frame: on a level,
// of its distance from the level, which on the way in from a start off the
// series is far larger than the mean itself.
KalmanInFrame without_level(const KalmanInFrame& framed, std::initializer_list<FramedInput> inputs);

// Variances (floats) with no series (one update, a steady state) in a frame
// of their own: the unit frame of the variances themselves (series_frame.h),
// each scaled by 2^-exponent, so that their sums and products stay in range;
// the identity unless every variance scales exactly. Put back with power 1.
struct FramedVariances {
  SeriesFrame frame;
  std::vector<nuvo::PyValue> variances;
};
FramedVariances variances_in_frame(std::initializer_list<nuvo::PyValue> variances);

// The frame of a filter's variances apart from its series: the gains and
// the means depend on the variances' ratios alone, so all of them may be
// scaled by one power of two. Variance i is variances[i] * 2^exponents[i]
// (exponent 0 where `exponents` is empty or shorter): a noise term formed
// past the float range comes in as a double and its own power of two. Where
// the smallest nonzero variance lies below 2^-400 or the largest above
// 2^400, the power that brings their middle (in exponent) to 1, so that
// neither end under- or overflows beside the other, unless a prediction
// that multiplies a variance by up to 2^growth_exponent would then pass the
// float range; the identity elsewhere, or where a variance would not scale
// exactly. Applied (variance_into_spread) and put back with power 1.
SeriesFrame variance_spread_frame(std::span<const double> variances, int growth_exponent,
                                  std::span<const int> exponents = {});

// variance * 2^exponent in the frame `spread`: rounded where it does not
// scale exactly (the frame is then the identity, and the value as the
// plain arithmetic gives it).
inline double variance_into_spread(double variance, int exponent, SeriesFrame spread) {
  return std::ldexp(variance, exponent - spread.exponent);
}

// A variance computed in its own unit `spread` (variance_spread_frame)
// beside a series in `frame`, back in the square of the series' unit: one
// scaling by 2^(spread + 2 e), so that it rounds once where it lands below
// the normal range.
inline nuvo::PyValue variance_back(const nuvo::PyValue& v, SeriesFrame frame, SeriesFrame spread) {
  if (frame.exponent == 0 && spread.exponent == 0) return v;
  return nuvo::make_float(std::ldexp(v.as_float(), spread.exponent + 2 * frame.exponent));
}

// A value computed in a frame of variances, back with the `power` of its
// unit; where the frame is the identity, the value given, unchanged.
inline nuvo::PyValue scaled_back(const nuvo::PyValue& v, SeriesFrame frame, int power) {
  return frame.is_identity() ? v : nuvo::make_float(unit_back(v.as_float(), frame, power));
}

}  // namespace time_series
