#pragma once
// The exactly rounded sum of doubles (round half to even), as math.fsum gives
// it: one add-and-round accumulator that keeps the running sum without error,
// and a fast sum of a whole span that gives the same double.
#include <span>
#include <vector>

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

// The same double as an ExactAccumulator fed the items in order, for every
// input. Sums that cannot overflow take a compensated pass over the items
// with a proof that its rounding is the exact one; the rest, and the rare sum
// too close to a rounding boundary for that proof, go through the
// accumulator.
double exact_sum(std::span<const double> items);

}  // namespace nuvo
