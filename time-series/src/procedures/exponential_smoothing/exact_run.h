#pragma once
// The run of a smoothing recursion whose plain double result is not trusted
// (rounding_bound.h): again with a compensated state, a double and its
// rounding error (carried_state.h), and where even that bound is too wide in
// the multiprecision float at as many bits as the last bound shows missing.
#include <algorithm>
#include <cmath>

#include "procedures/exponential_smoothing/rounding_bound.h"

namespace time_series {

// The relative rounding of one operation on a compensated state, with room
// for the error terms' own roundings, and its absolute error where an error
// term falls below the normal range.
inline constexpr double kCarriedRounding = 0x1p-100;
inline constexpr double kCarriedUnderflow = 0x1p-1060;

// The widest run tried: past it the result stands as the widest computed.
inline constexpr long kMostBits = 4096;

// carried() and wide(bits) give a result with `outputs` (BoundedOutputs);
// the first whose outputs are all trusted at the data's `scale` is the answer.
template <class Carried, class Wide>
auto exact_run(double scale, Carried carried, Wide wide) {
  auto result = carried();
  double missing = missing_bits(result.outputs, scale);
  long bits = 104;
  while (missing > 0.0 && bits < kMostBits) {
    bits = std::min(kMostBits, bits + std::max(32L, static_cast<long>(std::min(missing, 1e4)) + 16));
    result = wide(bits);
    missing = missing_bits(result.outputs, scale);
  }
  return result;
}

// The relative rounding of an operation at `bits` bits, with the same room.
inline double wide_rounding(long bits) { return std::ldexp(1.0, static_cast<int>(2 - bits)); }

}  // namespace time_series
