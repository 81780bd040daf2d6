#pragma once
// The last rung of the ladder every smoothing and Kalman recursion climbs
// where its doubles are not trusted (procedures/README.md has the map): the
// run in the multiprecision float, at as many more bits as the last run's
// bound lacks, until every output is trusted. One work budget for all of
// them, and one refusal where a run would pass it.
//
// A run is judged by its family's `lacks`: 0 where every output is trusted,
// else the bits by which its bounds would have to shrink; not finite where a
// bound is not. Each output is trusted on its own value
// (recursion_ladder.h's own_value_lacking; kalman/wide_outputs.h for a
// Kalman run's outputs).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "procedures/body_support.h"
#include "py/value.h"

namespace time_series {

// The work of a run, in steps of a smoothing recursion at 0 bits: such a
// step costs about 0.6 us and grows with the bits, by their count over
// 2,048. A recursion that divides (a Kalman gain) or takes logarithms grows
// once more by their count over 1,024 (measured from 128 to 4,096 bits); its
// step is `weight` of a smoothing one's. A request runs its widest run twice
// (the answer and its self-check), after the narrower runs of its widening,
// so some 25 s at this much work.
inline constexpr double kMostWideWork = 1.5e7;

// The precision of the one run that a bound that is not finite gets, where
// the climb ends: a Kalman run's doubles answer there, and a smoothing
// bound still not finite is refused (recursion_ladder.h).
inline constexpr long kUnboundedBits = 4096;

// The bits a run takes past those the last one lacked: room for a bound
// that shrinks a little slower than the rounding.
inline constexpr long kClimbRoomBits = 16;

// The least precision whose untrusted doubles may answer where a wider run
// would pass the work: each lies within its bound of the exact value.
inline constexpr long kLeastSettledBits = 256;

// What the climb needs of a request.
struct WideLadder {
  std::int64_t values;       // the series' length: it bounds the time
  double weight;             // a step's cost, in smoothing steps
  bool divides;              // whether a step divides or takes logarithms
  std::string_view series;   // the list a refusal names
  // What a run keeps a value, where it keeps its steps (a smoother's pass):
  // so many multiprecision numbers, and the bytes the request holds a value
  // beside them. Where they would pass the memory a request may take, the
  // memory bound refuses (0 numbers: a run keeps no step).
  int kept_numbers = 0;
  double held_bytes = 0.0;
};

// A run's work at `bits`, and the refusal of one that would pass the budget
// of work, or of memory where the run keeps its steps.
double wide_work(const WideLadder& ladder, long bits);
std::expected<void, nuvo::PyError> check_wide_work(const WideLadder& ladder, long bits);

// From `first`, a run at `bits` (a carried one counts as 104), runs
// wide(bits) at as many more bits as the last run lacked (at least 32 more,
// with kClimbRoomBits to spare), until none lacks any; the last run answers
// at kUnboundedBits, or from kLeastSettledBits where a wider run would pass the work.
template <class Result, class Wide, class Lacks>
std::expected<Result, nuvo::PyError> climb(const WideLadder& ladder, Result first, long bits, Wide wide,
                                           Lacks lacks) {
  // Held so that a run's result need only be moved, not assigned.
  std::optional<Result> result(std::move(first));
  double missing = lacks(*result);
  while (missing > 0.0 && bits < kUnboundedBits) {
    const bool unbounded = !std::isfinite(missing);
    const long wider = unbounded ? kUnboundedBits : bits + std::max(32L, static_cast<long>(missing) + kClimbRoomBits);
    const long next = std::min(wider, kUnboundedBits);
    if (!unbounded && bits >= kLeastSettledBits && wide_work(ladder, next) > kMostWideWork) break;
    bits = next;
    NUVO_CHECK(check_wide_work(ladder, bits));
    result.emplace(wide(bits));
    missing = lacks(*result);
  }
  return std::move(*result);
}

// The same from a first wide run at `bits`.
template <class Wide, class Lacks>
auto climb_from(const WideLadder& ladder, long bits, Wide wide, Lacks lacks)
    -> std::expected<decltype(wide(bits)), nuvo::PyError> {
  NUVO_CHECK(check_wide_work(ladder, bits));
  return climb(ladder, wide(bits), bits, wide, lacks);
}

}  // namespace time_series
