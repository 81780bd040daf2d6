#pragma once
// Whether a cheap computation of a value gives the double a costly one
// rounds it to. Each holds the exact value within a bound: where no midpoint
// between doubles lies within the two bounds of the cheap one's value, every
// value there, the costly one's among them, rounds to one double. A run that
// makes every such decision stands in for the costly run bit for bit.
#include <cmath>

namespace time_series {

class NearestDecisions {
 public:
  // The room to decide on about a value within `margin` of the one sought,
  // a margin that holds 2^-52 of the rest beside the value's double as well
  // (the rounding of rest -+ room below).
  static double room(double margin) { return margin * (1.0 + 0x1p-50); }

  // The double nearest high + rest (rounded once here), where high + rest
  // lies within `room` (above) of the value sought. A room above 0 leaves 0
  // undecided: a value within it of 0 has doubles of both signs near it.
  [[gnu::always_inline]] double nearest(double high, double rest, double room) {
    const double below = high + (rest - room);
    const double above = high + (rest + room);
    // Rounding is monotone: the ends agree only where all between them agree
    // (and neither is NaN).
    made_ &= below == above;
    return below;
  }

  // Whether every value asked for so far is decided.
  bool all_made() const { return made_; }

 private:
  bool made_ = true;
};

}  // namespace time_series
