#pragma once
// What the smoothing recursions' runs on a wider state share: a compensated
// pair (carried_state.h) or the multiprecision float (wide_real.h), each
// output taken back from the frame with its bound.
#include <cmath>

#include "procedures/carried_state.h"
#include "procedures/exponential_smoothing/rounding_bound.h"
#include "procedures/wide_real.h"

namespace time_series {

// A compensated state back on the series' level, or in the series' unit, by
// the names the wide one (wide_real.h) is taken back: the unit's by its
// double alone.
template <class Product>
double on_level_back(const CompensatedPair<Product>& state, SeriesFrame frame) {
  return state.on_level_back(frame);
}
template <class Product>
double unit_back(const CompensatedPair<Product>& state, SeriesFrame frame, int power = 1) {
  return unit_back(state.value(), frame, power);
}

// The relative rounding of an operation at `bits` bits, with the same room.
inline double wide_rounding(long bits) { return std::ldexp(1.0, static_cast<int>(2 - bits)); }

// A wide run forms its error bound in doubles as if it rounded at
// kBoundBits bits, and the bound is that times 2^bound_exponent(bits): formed
// at its own rounding, its terms would underflow from some thousand bits on,
// where a bound that came out 0 would trust anything below the normal range.
// A wide run's bounds have no absolute terms, so they are linear in the
// rounding; the square of a bound (in a sum of squares') only comes out the
// larger.
inline constexpr long kBoundBits = 54;
inline int bound_exponent(long bits) { return static_cast<int>(kBoundBits - bits); }

// A compensated or wide state as an output in its frame, within error *
// 2^error_exponent. A wide state no operation rounded is exact: its bound is
// 0 (an output of 0 it proves exactly 0).
template <class Product>
InFrame frame_output(const CompensatedPair<Product>& state, double error, int error_exponent = 0) {
  return {state.value(), error, error_exponent};
}
inline InFrame frame_output(const WideReal& state, double error, int error_exponent) {
  return {state.value(), state.exact() ? 0.0 : error, error_exponent};
}

}  // namespace time_series
