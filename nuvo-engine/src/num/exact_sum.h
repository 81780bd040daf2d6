#pragma once
// The exactly rounded sum of doubles (round half to even), as math.fsum gives
// it: one add-and-round accumulator that keeps the running sum without error,
// and a fast sum of a whole span that gives the same double.
#include <cmath>
#include <span>
#include <vector>

#include "num/error_free.h"

namespace nuvo {

// Non-overlapping partial sums, smallest magnitude first (Shewchuk), with the
// final half-way correction across partials. Infinities, NaN and an overflow
// on the way take part in plain IEEE arithmetic with no special case: an
// infinity with any other item gives NaN, an infinity alone gives itself.
class ExactAccumulator {
 public:
  ExactAccumulator() { partials_.reserve(32); }
  void add(double x);
  // The sum of everything added so far, rounded once; 0.0 when nothing was.
  double rounded() const;

 private:
  std::vector<double> partials_;
};

// A running float sum whose additions' rounding errors, each exact (2Sum),
// are added up apart, together with their magnitudes: sum + error is the
// items' sum to within about n 2^-52 error_size.
struct CompensatedSum {
  double sum = 0.0;
  double error = 0.0;       // the float sum of the errors
  double error_size = 0.0;  // the float sum of their magnitudes

  void add(double x) {
    const Rounded<> added = two_sum(sum, x);
    sum = added.value;
    error += added.error;
    error_size += std::fabs(added.error);
  }
};

namespace exact_sum_detail {
double sum_of_several(std::span<const double> items);
}  // namespace exact_sum_detail

// The same double as an ExactAccumulator fed the items in order, for every
// input. Sums that cannot overflow take a compensated pass over the items
// with a proof that its rounding is the exact one; the rest, and the rare sum
// too close to a rounding boundary for that proof, go through the
// accumulator. One or two items are summed here, in the caller's loop.
inline double exact_sum(std::span<const double> items) {
  if (items.size() == 1) return items[0];
  // The float sum of two items is rounded once from the exact one.
  if (items.size() == 2 && std::isfinite(items[0] + items[1])) return items[0] + items[1];
  return exact_sum_detail::sum_of_several(items);
}

}  // namespace nuvo
