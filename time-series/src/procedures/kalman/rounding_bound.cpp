/*
 * Folds one step's rounding into the running error bound.
 */
#include "procedures/kalman/rounding_bound.h"

#include <cmath>

namespace time_series {

void RoundingBound::step(double kept, double moved, double gap, double result) {
  bound_ = std::fabs(kept) * bound_ + kRoundingUnit * (2.0 * std::fabs(moved * gap) + std::fabs(result));
  // A lost bound times a zero `kept` is NaN; this keeps it lost.
  if (!std::isfinite(bound_)) bound_ = kLost;
}

}  // namespace time_series
