#include "procedures/kalman/kalman_frame.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace time_series {

using namespace nuvo;

namespace {

// The input in the frame, or none where it does not move in exactly. A mean
// needs only to scale exactly: where its shift rounds, the filter carries it
// whole (CarriedState::on_level_into), and this is its nearest double.
std::optional<double> input_in_frame(const FramedInput& input, SeriesFrame frame) {
  const double v = input.value.as_float();
  if (input.move != kOnLevel) return exactly_into_frame(v, frame, input.move);
  const double shifted = unit_into(v, frame) - unit_into(frame.level, frame);
  if (!scales_exactly(v, frame) || !std::isfinite(shifted)) return std::nullopt;
  return shifted;
}

std::optional<std::vector<PyValue>> inputs_in_frame(std::span<const FramedInput> inputs, SeriesFrame frame) {
  std::vector<PyValue> out;
  for (const FramedInput& input : inputs) {
    const std::optional<double> v = input_in_frame(input, frame);
    if (!v) return std::nullopt;
    out.push_back(make_float(*v));
  }
  return out;
}

}  // namespace

KalmanInFrame kalman_in_frame(const PyValue& series, std::initializer_list<FramedInput> inputs) {
  // A mean goes in as a quantity of the unit: its shift need not be exact.
  std::vector<Companion> companions;
  for (const FramedInput& input : inputs)
    companions.push_back({input.value.as_float(), input.move == kOnLevel ? 1 : input.move});
  const FrameCarriers carriers(float_view(series));
  const SeriesFrame frame = frame_taking(carriers, companions);
  // The identity frame moves every input to itself.
  if (std::optional<std::vector<PyValue>> moved = inputs_in_frame(inputs, frame))
    return {frame, series, std::move(*moved), carriers.found_extremes()};
  // A mean whose shift passes the float range keeps the run off any frame.
  std::vector<PyValue> given;
  for (const FramedInput& input : inputs) given.push_back(input.value);
  return {SeriesFrame{}, series, std::move(given), carriers.found_extremes()};
}

KalmanInFrame without_level(const KalmanInFrame& framed, std::initializer_list<FramedInput> inputs) {
  if (framed.frame.level == 0.0) return framed;
  const SeriesFrame unit{0.0, framed.frame.exponent};
  std::optional<std::vector<PyValue>> moved = inputs_in_frame(inputs, unit);
  if (!moved || !keeps_every_value(FrameCarriers(float_view(framed.series)), unit)) return framed;
  return {unit, framed.series, std::move(*moved), framed.series_extremes};
}

FramedVariances variances_in_frame(std::initializer_list<PyValue> variances) {
  std::vector<double> values;
  for (const PyValue& v : variances) values.push_back(v.as_float());
  const SeriesFrame frame = unit_frame(values);
  if (frame.is_identity()) return {frame, variances};
  std::vector<FramedInput> inputs;
  for (const PyValue& v : variances) inputs.push_back({v, 1});
  std::optional<std::vector<PyValue>> framed = inputs_in_frame(inputs, frame);
  if (!framed) return {SeriesFrame{}, variances};
  return {frame, std::move(*framed)};
}

SeriesFrame variance_spread_frame(std::span<const double> variances, int growth_exponent,
                                  std::span<const int> exponents) {
  constexpr int kExponentLimit = 400;
  constexpr int kLargestExponent = 1000;
  const auto exponent_of = [exponents](std::size_t i) { return i < exponents.size() ? exponents[i] : 0; };
  int smallest = std::numeric_limits<int>::max();
  int largest = std::numeric_limits<int>::min();
  for (std::size_t i = 0; i < variances.size(); ++i) {
    if (variances[i] == 0.0) continue;
    const int e = std::ilogb(variances[i]) + exponent_of(i);
    smallest = std::min(smallest, e);
    largest = std::max(largest, e);
  }
  if (smallest > largest || (-kExponentLimit <= smallest && largest < kExponentLimit)) return {};
  const SeriesFrame frame{0.0, std::max((smallest + largest) / 2, largest + growth_exponent - kLargestExponent)};
  for (std::size_t i = 0; i < variances.size(); ++i) {
    const double scaled = variance_into_spread(variances[i], exponent_of(i), frame);
    if (!std::isfinite(scaled) || std::ldexp(scaled, frame.exponent - exponent_of(i)) != variances[i]) return {};
  }
  return frame;
}

}  // namespace time_series
