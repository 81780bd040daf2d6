#pragma once
// Results that are doubles though an intermediate passes the float range on
// the way: the mean of values near 1.7e308, a weighted window of them, a
// slope between values of opposite signs near it, a forecast whose step is
// past it. The same operations run on the values scaled down by a power of
// two and the result is scaled back; scaling by a power of two commutes with
// every rounding in the normal range, so the result is the double the
// arithmetic would give with an exponent range wide enough for its
// intermediates. Only values below about 2^-1000 can lose low bits on the
// way down, far below the rounding of any result that needs the room.
#include <cstddef>
#include <span>
#include <vector>

#include "procedures/series_frame.h"
#include "py/value.h"

namespace time_series {

// True for a float that passed the float range (inf or NaN); ints never do.
bool passed_float_range(const nuvo::PyValue& v);

// `compute` of the operands with room: run on the operands times
// 2^-exponent, its result (of the operands' unit's `power`) scaled back.
template <int exponent, int power = 1, class Compute, class... Operands>
double with_headroom(Compute compute, Operands... operands) {
  constexpr SeriesFrame kRoom{0.0, exponent};
  return unit_back(compute(unit_into(operands, kRoom)...), kRoom, power);
}

// The unit frame (series_frame.h) in which the values, each multiplied by a
// weight of at most `weight`, sum below 2^1020; the identity where they
// already do.
SeriesFrame sum_frame(std::span<const double> values, double weight = 1.0);

// `compute` of the values, a sum of them each multiplied by a weight of at
// most `weight` (and divided as it likes), with room for the sum: run on the
// values in their sum_frame, its result, of the values' unit, scaled back.
template <class Compute>
double sum_with_headroom(std::span<const double> values, double weight, Compute compute) {
  const SeriesFrame frame = sum_frame(values, weight);
  const std::vector<double> scaled = in_frame(values, frame);
  return unit_back(compute(std::span<const double>(scaled)), frame);
}

// (to - from) / run where to - from passes the float range though the
// quotient may not: the same on the values in the frame of half the unit,
// exact in the normal range. Infinite only where the quotient passes it.
double slope_with_room(double from, double to, double run);

// exact_sum(values) / divisor for values whose exact sum passes the float
// range; for a finite sum the caller divides it directly, as before.
double mean_beyond_range(std::span<const double> values, double divisor);

}  // namespace time_series
