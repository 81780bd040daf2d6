#pragma once
// The outputs of a Kalman recursion's run in the engine's multiprecision
// float, each rounded once to a double, and the bits the run lacks to trust
// each on its own value: what the wide ladder (wide_ladder.h) asks of such
// a run.
#include <limits>
#include <vector>

#include "procedures/recursion_ladder.h"
#include "procedures/wide_real.h"

namespace time_series {

// A value of a run to 53 bits at any exponent, for its bound (infinite or 0
// past the long double's range).
long double as_long_double(const WideReal& v);

// A bound held in long double as the least double no smaller.
double bound_as_double(long double error);

// The bits a run at `bits` lacks to trust `out`, the double of its value
// `v` (or one beside it) whose bound is `error`, on its own value
// (own_value_lacking). Below the normal range, where no double holds 1e-12
// of a value, the output stands where it is the exact value's nearest
// double: its distance from `v` and the bound within half the spacing
// there. An output whose bound reaches its own size is noise the run's
// terms cancelled to: its value tells nothing of the bits it lacks, and it
// asks for as many again.
double wide_output_lacking(const BoundedOutput& out, const WideReal& v, long double error, long bits);

// A run's outputs, each its value rounded once to a double (or a double
// beside it), and the bits its bounds lack to trust them all
// (wide_output_lacking): at most 0 where every output is trusted; infinite
// where a bound is not finite.
struct WideRun {
  std::vector<double> values;
  double lacking = -std::numeric_limits<double>::infinity();
  long bits = 0;  // the run's precision
  // Appends an output whose distance from the exact recursion's is bounded
  // by `error`, to be trusted within `trusted` of its own value.
  void add(const WideReal& v, long double error, double trusted = kTrustedError);
};

}  // namespace time_series
