#pragma once
// A running bound on how far a recursion's state, rounded by the plain
// arithmetic at every step, lies from the same recursion computed exactly
// with the same gains: what decides whether the plain digits are the answer
// or the state must be carried (carried_state.h).
#include <limits>

namespace time_series {

// Outputs within this (relative) of the exact recursion keep the plain
// arithmetic's digits.
inline constexpr double kPlainTolerance = 1e-12;

// A step's rounding, relative: twice the unit roundoff, which leaves room
// for the roundings of the bound itself.
inline constexpr double kRoundingUnit = 0x1p-52;

class RoundingBound {
 public:
  // One step new = old + moved * (target - old), or a form of it in which
  // the old state's error passes on with the weight `kept` (1 - moved, or
  // the cancellation-free complement): the old error, weighted, plus the
  // roundings of the difference |gap|, its product with `moved` and the
  // sum |result|.
  void step(double kept, double moved, double gap, double result);

  // Where the step left the float range the bound means nothing.
  void lose() { bound_ = kLost; }

  // The bound on the state's error (infinite once lost).
  double value() const { return bound_; }

  // Whether the bound lies within the tolerance of `scale`.
  bool within(double scale) const { return bound_ <= kPlainTolerance * scale; }

 private:
  static constexpr double kLost = std::numeric_limits<double>::infinity();
  double bound_ = 0.0;
};

}  // namespace time_series
