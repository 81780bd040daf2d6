#pragma once
// What the decided runs of simple smoothing and Holt share (simple.cpp,
// holt_core.cpp): the plain recursion with the exact recursion's value
// carried beside each double as its rest, within a bound; the residuals'
// squares summed with their rests; and each output its exact value's
// nearest double where NearestDecisions decides it, taken back from the
// series' frame.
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
    const double sum = decisions.nearest(sum_, rests, NearestDecisions::room(error + 0x1p-52 * std::fabs(rests)));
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

// A value on the series' level computed in `frame`, value + rest within
// `error` there, back on the series' level and decided: the value moves back
// exactly as two parts, the rest rounds once, or below the normal range the
// scalings round.
inline double decided_on_level(double value, double rest, double error, SeriesFrame frame,
                               NearestDecisions& decisions) {
  const nuvo::Rounded back = nuvo::two_sum(unit_back(value, frame), frame.level);
  const double rest_back = back.error + unit_back(rest, frame);
  const double error_back = unit_back(error, frame) + 0x1p-52 * std::fabs(rest_back) + 4.0 * kSubnormalSpacing;
  return decisions.nearest(back.value, rest_back, NearestDecisions::room(error_back));
}

// The same for a quantity of the unit (a trend), which moves back by its
// scaling alone.
inline double decided_in_unit(double value, double rest, double error, SeriesFrame frame,
                              NearestDecisions& decisions) {
  const double rest_back = unit_back(rest, frame);
  const double error_back = unit_back(error, frame) + 0x1p-52 * std::fabs(rest_back) + 4.0 * kSubnormalSpacing;
  return decisions.nearest(unit_back(value, frame), rest_back, NearestDecisions::room(error_back));
}

}  // namespace time_series
