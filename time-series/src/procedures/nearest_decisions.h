#pragma once
// Whether a value held as a double and a rest beside it, within a bound of
// the exact value, has one nearest double: where no midpoint between
// doubles lies within the bound, every value there rounds to one double,
// the exact value's. A decided run (the plain recursion with the exact
// values' rests carried beside its doubles) answers with such outputs, taken
// back from the series' frame here, where each is decided.
#include <cmath>
#include <cstddef>
#include <limits>

#include "num/error_free.h"
#include "procedures/series_frame.h"
#include "procedures/trust_limits.h"

namespace time_series {

// The doubles between which a value's nearest double lies: one where the
// bound decides it.
struct NearestBetween {
  double below, above;

  // Rounding is monotone: the ends agree only where all between them agree
  // (and neither is NaN).
  bool decided() const { return below == above; }

  // Where nothing decides a value: every double may be its nearest.
  static NearestBetween anywhere() {
    return {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  }

  // Whether `one`, a route's answer, may be farther from the value than
  // `other`, the recursion's own arithmetic's, where they differ: `one` is
  // not among the doubles the value may round to, or `other` is. Only a
  // wider run tells which is nearer.
  bool disputed_by(double one, double other) const {
    if (decided() || one == other) return false;
    const auto among = [&](double v) { return v >= below && v <= above; };
    return !among(one) || among(other);
  }
};

// Those doubles for high + rest (rounded once here), where high + rest lies
// within `margin` of the value sought: a margin that holds 2^-52 of the rest
// as well, and the room past it the roundings of rest -+ room. A margin
// above 0 leaves 0 undecided: a value within it of 0 has doubles of both
// signs near it.
[[gnu::always_inline]] inline NearestBetween nearest_between(double high, double rest, double margin) {
  const double room = margin * (1.0 + 0x1p-50);
  return {high + (rest - room), high + (rest + room)};
}

class NearestDecisions {
 public:
  // The double nearest high + rest, within `margin` of the value sought
  // (nearest_between), or the lower end where undecided.
  [[gnu::always_inline]] double nearest(double high, double rest, double margin) {
    return take(nearest_between(high, rest, margin));
  }
  [[gnu::always_inline]] double take(NearestBetween between) {
    made_ &= between.decided();
    return between.below;
  }

  // Whether every value asked for so far is decided.
  bool all_made() const { return made_; }

 private:
  bool made_ = true;
};

// A value on the series' level computed in `frame`, value + rest within
// `error` there, back on the series' level and decided (or the doubles it
// lies between): the value moves back exactly as two parts, the rest rounds
// once, or below the normal range the scalings round.
inline NearestBetween between_on_level(double value, double rest, double error, SeriesFrame frame) {
  const nuvo::Rounded back = nuvo::two_sum(unit_back(value, frame), frame.level);
  const double rest_back = back.error + unit_back(rest, frame);
  const double error_back = unit_back(error, frame) + 0x1p-52 * std::fabs(rest_back) + 4.0 * kSubnormalSpacing;
  return nearest_between(back.value, rest_back, error_back);
}
inline double decided_on_level(double value, double rest, double error, SeriesFrame frame,
                               NearestDecisions& decisions) {
  return decisions.take(between_on_level(value, rest, error, frame));
}

// The same for a quantity of the unit (a trend), which moves back by its
// scaling alone.
inline double decided_in_unit(double value, double rest, double error, SeriesFrame frame,
                              NearestDecisions& decisions) {
  const double rest_back = unit_back(rest, frame);
  const double error_back = unit_back(error, frame) + 0x1p-52 * std::fabs(rest_back) + 4.0 * kSubnormalSpacing;
  return decisions.nearest(unit_back(value, frame), rest_back, error_back);
}

}  // namespace time_series
