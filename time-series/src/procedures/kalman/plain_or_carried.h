#pragma once
// A recursion runs as the plain arithmetic rounds it, and a bound on its
// error (or, for a single step, the same step carried beside it,
// carried_state.h) says whether its digits stand: where the error lies
// within 1e-12 of the state they do; elsewhere the carried state is the
// answer.
#include <bit>
#include <cmath>
#include <cstdint>

#include "procedures/carried_state.h"
#include "procedures/series_frame.h"
#include "procedures/trust_limits.h"

namespace time_series {

// Whether two doubles are the same, bit for bit. A recursion whose step
// leaves its state so repeats that step from then on: its variances settle.
inline bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The state whose double is `value` and whose carried error is `error`.
// Inline: a run's outputs take it a value at a time.
template <class Product = SplitProduct>
inline CarriedStateOf<Product> carried_pair(double value, double error) {
  return CarriedStateOf<Product>(value, true).plus(CarriedStateOf<Product>(error, true));
}

}  // namespace time_series
