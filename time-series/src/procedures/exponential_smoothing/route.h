#pragma once
// Which run of a smoothing recursion gave its answer (exact_run.h).

namespace time_series {

// The plain recursion, in doubles; again with a carried state
// (carried_state.h); or in the multiprecision float (wide_real.h).
enum class Route { kPlain, kCarried, kWide };

}  // namespace time_series
