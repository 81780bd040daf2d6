#pragma once
// What the decided runs of simple smoothing and Holt share (simple.cpp,
// holt_core.cpp) beside their outputs' decisions (nearest_decisions.h): the
// residuals' squares summed with their rests.
#include <cmath>
#include <cstddef>
#include <limits>

#include "num/error_free.h"
#include "procedures/nearest_decisions.h"
#include "procedures/series_frame.h"
#include "procedures/trust_limits.h"

namespace time_series {

// The squares of a run's residuals, each a double and its rest: a
// compensated sum of the squares' doubles, the sum of their rests, and the
// bound the residuals' own errors bring.
class DecidedSquares {
 public:
  // A residual value + rest, within `error` of the exact one.
  template <class Product>
  [[gnu::always_inline]] void add(double value, double rest, double error) {
    const nuvo::Rounded e = nuvo::two_sum(value, rest);
    // e's square, exact, plus 2 e.value e.error: the rest of it is below
    // 2^-106 of the square, and its roundings below 2^-102.
    const nuvo::Rounded square = Product::of_within_split(e.value, e.value);
    const nuvo::Rounded added = nuvo::two_sum(sum_, square.value);
    sum_ = added.value;
    sum_error_ += added.error;
    rests_ += square.error + (e.value + e.value) * e.error;
    // |e.value + e.error| <= |e.value| (1 + 2^-52): twice it with room.
    spread_ += error * (3.0 * std::fabs(e.value) + error);
  }

  // The sum of `count` squares in the frame, decided, taken back to the
  // series' unit, where it scales exactly: NaN where it passes the normal
  // range there.
  double decided(std::size_t count, SeriesFrame frame, NearestDecisions& decisions) const {
    // The squares are positive, so every partial sum lies below the last:
    // each error the compensated sum gathers is within 2^-53 of it, and each
    // rounding of the errors' and rests' sums within 2^-53 of theirs.
    const double n = static_cast<double>(count);
    const double error = spread_ * (1.0 + 0x1p-50) + (0x1p-100 + n * 0x1p-102 + n * n * 0x1p-105) * sum_ +
                         n * 4.0 * kSubnormalSpacing;
    const double rests = sum_error_ + rests_;
    const double sum = decisions.nearest(sum_, rests, error + 0x1p-52 * std::fabs(rests));
    const double back = unit_back(sum, frame, 2);
    return std::isfinite(back) && back >= std::numeric_limits<double>::min() ? back
                                                                             : std::numeric_limits<double>::quiet_NaN();
  }

 private:
  double sum_ = 0.0;
  double sum_error_ = 0.0;
  double rests_ = 0.0;
  double spread_ = 0.0;
};

}  // namespace time_series
