#pragma once
// The run of a smoothing recursion whose plain double result is not trusted
// (rounding_bound.h): again with a compensated state, a double and its
// rounding error (carried_state.h), and where even that bound is too wide in
// the multiprecision float, widened until every output is trusted
// (wide_ladder.h). A run whose work would pass the time budget is refused,
// never answered with an untrusted result.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <span>
#include <string_view>

#include "procedures/carried_state.h"
#include "procedures/exponential_smoothing/rounding_bound.h"
#include "procedures/trust_limits.h"
#include "procedures/wide_ladder.h"
#include "procedures/wide_real.h"
#include "py/value.h"

namespace time_series {

// What a refusal of the exact run names: the series the runs take (its
// length bounds the time), and the sentence for values whose error bound
// passes the float range, which no precision brings back.
struct ExactRunInputs {
  std::int64_t values;
  std::string_view series;
  std::string_view too_large;
};

// The bits a carried run holds, about; the plain one's are a double's.
inline constexpr long kCarriedBits = 104;
inline constexpr long kPlainBits = 53;

// carried() and wide(bits) give a result with `outputs` (BoundedOutputs);
// the first whose outputs are all trusted at the data's `scale` is the
// answer: the carried run, then the wide ladder's (wide_ladder.h).
template <class Carried, class Wide>
auto exact_run(double scale, const ExactRunInputs& in, Carried carried, Wide wide)
    -> std::expected<decltype(carried()), nuvo::PyError> {
  // An output past the doubles' range is not trusted either: an intermediate
  // of the compensated state may have passed it where the result does not.
  const auto missing_of = [scale](const auto& run) { return missing_bits_in_range(run.outputs, scale); };
  // A smoothing step is the ladder's unit of work.
  return climb({in.values, 1.0, false, in.series, in.too_large}, carried(), kCarriedBits, wide, missing_of);
}

// Whether a run's bound leaves an output of a series of `length` values no
// digit of its own (keeps_own_digits). An output of exactly 0 has none to
// keep: a bound of its own stays at any precision where its exact value is
// 0.
inline bool lost_to_cancellation(const BoundedOutput& out, std::size_t length) {
  return out.value != 0.0 && !keeps_own_digits(out.error, out.value, length);
}

// On a series shorter than kLongSeriesFrom, an answer the data's scale
// trusts may leave an output lost to cancellation: a trend of 0.14 after
// steps of 1e150 is known to their last place, not to its own. There one
// run more, at the bits its bound lacks against 1e-12 of the output itself
// past the `bits` of the run that gave it, answers each such output where
// the data's scale trusts it too: `carried()` where that holds them, else
// `wide(bits)`; the others stand. It does not climb on.
template <class Run, class Carried, class Wide>
Run with_own_digits(Run run, long bits, std::size_t length, double scale, Carried carried, Wide wide) {
  const auto lost = [length](const BoundedOutput& out) { return lost_to_cancellation(out, length); };
  double own = 0.0;
  for (const BoundedOutput& out : run.outputs)
    if (lost(out)) own = std::max(own, missing_bits(std::span(&out, 1), 0.0));
  if (!(own > 0.0) || !std::isfinite(own)) return run;
  const long wider = bits + static_cast<long>(own) + kClimbRoomBits;
  if (wider > kUnboundedBits) return run;
  const Run more = wider <= kCarriedBits ? carried() : wide(wider);
  if (!(missing_bits_in_range(more.outputs, scale) <= 0.0)) return run;
  for (std::size_t i = 0; i < run.outputs.size(); ++i) {
    if (lost(run.outputs[i])) {
      run.outputs[i] = more.outputs[i];
      run.route = more.route;
    }
  }
  return run;
}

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
// 2^error_exponent. A wide state no operation rounded is exact, and is held
// with 53 bits before the point, where its value and rest are doubles even
// below the doubles' range.
template <class Product>
InFrame frame_output(const CompensatedPair<Product>& state, double error, int error_exponent = 0) {
  return {state.value(), error, state.error(), error_exponent};
}
inline InFrame frame_output(const WideReal& state, double error, int error_exponent) {
  const int value_exponent = state.binary_exponent() - 53;
  const WideReal held = state.scaled(-value_exponent);
  return {held.value(), state.exact() ? 0.0 : error, held.error(), error_exponent, value_exponent};
}

}  // namespace time_series
