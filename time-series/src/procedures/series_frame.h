#pragma once
// Statistics that do not change when a constant is added to a series, or
// when the series is written in another unit, are computed where the plain
// arithmetic would lose their digits on the series in a frame of its own:
// less an exact level, then scaled by an exact power of two. Where the plain
// arithmetic is accurate the frame is the identity and nothing changes.
//
// The level. A mean or fitted line of values near a level L rounds at L's
// last place, and every deviation carries that error: relative to the
// variation v the statistics use it is up to about 2^-53 max|x| / v, and a
// fit multiplies it by its conditioning. The variation is the typical step
// |x_{t+1} - x_t| (the median of up to 4096 evenly spaced steps), or the
// range where that is 0: one outlier widens the range but moves only two
// steps. A series takes a level when max|x| * conditioning > 2^16 v, that
// is when the error could pass about 2^-37 (7e-12) of the variation.
// Where max|x| > 2^16 (max - min) every x_t - x_1 is exact (Sterbenz) and
// the first value is the level, unless a value lies more than 2^16 v /
// conditioning from it (the first may be an outlier beside which the others
// stand on a level of their own). Otherwise the level is a typical value of
// the series (the median of up to 4096 evenly spaced values), taken only
// where every x_t less it is exact. A constant series is its own level.
//
// The unit. Products of two values under- or overflow once the values pass
// about 2^±511; scaling by a power of two is exact and commutes with every
// rounding in the normal range, so a statistic computed on the scaled values
// is the one the arithmetic would give with an exponent range wide enough.
// The deviations are scaled when their largest magnitude lies outside
// [2^-400, 2^400], by an even power of two (so that a square root of a sum of
// squares scales back exactly) that brings it into [1, 4).
#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace time_series {

struct SeriesFrame {
  double level = 0.0;  // subtracted first (exactly)
  int exponent = 0;    // then the values are multiplied by 2^-exponent (exactly)

  bool is_identity() const { return level == 0.0 && exponent == 0; }
};

// How a number moves with the series: kOnLevel for a value on the series'
// level (a mean, a forecast, an intercept), else its power of the unit (0
// for a ratio, 1 for a deviation or a slope, 2 for a variance).
inline constexpr int kOnLevel = -1;

// The smallest and the largest value, as std::minmax_element finds them in
// order (the first smallest, the last largest); the values must not be none
// and must be numbers.
struct Extremes {
  double low, high;
};

// The values a frame is taken of, read where they lie: a series and, for a
// run that starts from a value of its own (a start level that moves into
// the frame with the series), that value after it, as if both stood in one
// list.
class FrameCarriers {
 public:
  template <class Values>
    requires std::convertible_to<const Values&, std::span<const double>>
  FrameCarriers(const Values& series) : series_(series) {}
  FrameCarriers(std::span<const double> series, double start) : series_(series), start_(start) {}

  std::size_t size() const { return series_.size() + (start_ ? 1 : 0); }
  bool empty() const { return size() == 0; }
  double operator[](std::size_t t) const { return t < series_.size() ? series_[t] : *start_; }
  std::span<const double> series() const { return series_; }
  const std::optional<double>& start() const { return start_; }

  // The series' extremes where a frame taken of it has found them, and its
  // largest magnitude (largest_magnitude): from those extremes where they
  // were found, else by a pass of its own. A caller that needs either takes
  // it from here rather than from a pass of its own.
  const std::optional<Extremes>& found_extremes() const { return found_extremes_; }
  double series_largest() const;
  void found_series_extremes(Extremes extremes) const { found_extremes_ = extremes; }

 private:
  std::span<const double> series_;
  std::optional<double> start_;
  mutable std::optional<Extremes> found_extremes_;
};

// The frame of finite values; the identity for none. A fit whose
// coefficients magnify the level's rounding gives its `conditioning` (at
// least 1; least_squares.h measures it for a design).
SeriesFrame series_frame(const FrameCarriers& x, double conditioning = 1.0);

// The largest |v| of the values, 0.0 for none: what the unit is chosen by.
double largest_magnitude(std::span<const double> values);

// Whether every value keeps all its digits in a frame taken of them: a unit
// scaled down past a largest magnitude above 2^400 takes a value far below
// it under the normal range, or to zero, where a recursion would run on
// what is left of it. Each value less the frame's level is exact.
bool keeps_every_value(const FrameCarriers& x, SeriesFrame frame);

// A frame of a recursion's values: the one given, or its level alone where
// its unit would lose a value (keeps_every_value). A value is never lost to
// a frame: with a smoothing constant of 1 the state is the last value,
// whatever its size. A unit left out is still the one the residuals are
// squared in: scaled there the squares stay in range as the frame's would.
struct KeptFrame {
  SeriesFrame frame;
  int squares_exponent = 0;  // the unit left out, else 0
};
KeptFrame frame_keeping_values(const FrameCarriers& x, SeriesFrame frame);

// The frame that scales only (level 0), for statistics that move with the
// level but not with the unit, or for series already taken less their level.
SeriesFrame unit_frame(std::span<const double> x);

// The unit frame for ratios of positive values (multiplicative seasonality),
// the identity where scaling would take a value below the normal range: a
// ratio needs the digits of its smallest operand as much as its largest.
SeriesFrame ratio_frame(std::span<const double> x);

// A number that runs in the frame beside the series (a start level, an
// allowance, a variance) and how it moves: kOnLevel or its power of the unit.
struct Companion {
  double value;
  int move;
};

// The frame of the series in which every companion moves in exactly, each
// tried in turn: the series' own, its level alone, its unit alone; the
// identity where none takes them all.
SeriesFrame frame_taking(const FrameCarriers& x, std::span<const Companion> companions);

// The same for companions that must also stay within 2^400 of 1 where the
// frame scales them, as the series does: a start trend whose squared errors
// must stay finite beside the series'.
SeriesFrame frame_taking_in_range(const FrameCarriers& x, std::span<const Companion> companions);

// The frame's level in the largest unit (2^exponent) in which a quantity of
// the unit's `power` (above 0) stays in the normal range, and so moves in
// exactly: for a quantity that the series' own unit would take below it.
SeriesFrame frame_keeping_normal(SeriesFrame frame, double v, int power);

// One number into the frame: a value on the series' level as the series,
// (v - level) * 2^-exponent, exact only where the caller knows it to be; a
// quantity of the unit's `power` (a trend, an allowance, a variance) as
// v * 2^(-power * exponent).
// Inline, and no call for a scaling by 2^0 (v itself): the runs take them a
// value at a time.
double series_into(double v, SeriesFrame frame);
inline double unit_into(double v, SeriesFrame frame, int power = 1) {
  return frame.exponent == 0 ? v : std::ldexp(v, -power * frame.exponent);
}

// A value computed in the frame, back in the series' own unit: v *
// 2^(power * exponent), with `power` the value's power of the unit.
inline double unit_back(double v, SeriesFrame frame, int power = 1) {
  return frame.exponent == 0 ? v : std::ldexp(v, power * frame.exponent);
}

// A value that moves with the series (a level, a forecast): back in the
// series' unit and plus the level.
double series_back(double v, SeriesFrame frame);

// A value into the frame, and back, as it moves: kOnLevel or a power of the
// unit.
double moved_into(double v, SeriesFrame frame, int move);
double moved_back(double v, SeriesFrame frame, int move);

// Whether a quantity of the unit's `power` (not a level) scales into the
// frame's unit and back exactly: a start trend, an allowance, a variance
// that must run in the frame beside the series.
bool scales_exactly(double v, SeriesFrame frame, int power = 1);

// A number that must run in the frame beside the series (a start level, a
// start trend, a variance), moved in as it moves (kOnLevel or a power of the
// unit) where that is exact both ways; none where v - level or the scaling
// rounds, and the number is then to be kept apart from the frame.
std::optional<double> exactly_into_frame(double v, SeriesFrame frame, int move);

// The series in the frame: (x_t - level) * 2^-exponent, each exact; the
// same in place.
std::vector<double> in_frame(std::span<const double> x, SeriesFrame frame);
void move_into_frame(std::span<double> x, SeriesFrame frame);

// The series in the frame read where it lies, each value moved as it is
// read: the doubles of in_frame (series_into) without a copy held. The move
// is (x_t - level) times 2^-exponent as one or two exact powers of two,
// inline: a product by a power of two rounds once, as ldexp does, and where
// 2^-exponent passes the doubles (a scaling up past 2^1022) the two factors
// scale up, which rounds nothing. In the identity frame it is x_t itself.
class SeriesInFrame {
 public:
  SeriesInFrame(std::span<const double> given, SeriesFrame frame);

  class Iterator {
   public:
    Iterator(const double* at, const SeriesInFrame& of)
        : at_(at), level_(of.level_), scale_(of.scale_), rest_(of.rest_) {}
    double operator*() const { return (*at_ - level_) * scale_ * rest_; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const double* at_;
    double level_, scale_, rest_;
  };

  Iterator begin() const { return {given_.data(), *this}; }
  Iterator end() const { return {given_.data() + given_.size(), *this}; }
  std::size_t size() const { return given_.size(); }
  double operator[](std::size_t t) const { return *Iterator(given_.data() + t, *this); }
  SeriesInFrame subspan(std::size_t offset, std::size_t count) const { return {given_.subspan(offset, count), frame_}; }
  // The largest |v| of the values in the frame (largest_magnitude).
  double largest_magnitude() const;

 private:
  std::span<const double> given_;
  SeriesFrame frame_;
  double level_, scale_, rest_;  // the move: (x - level_) * scale_ * rest_
};

// The largest |v| of values read in their frame, by the name code that
// reads either the series or its frame's view calls.
inline double largest_magnitude(const SeriesInFrame& values) { return values.largest_magnitude(); }

// run(values) over the series in the frame: the series itself where the
// frame moves nothing, the same doubles with none of the move's operations;
// elsewhere read through SeriesInFrame. A run takes either by value, so
// that its loop holds the move in registers, not behind a reference its own
// stores might alias.
template <class Run>
auto over_series_in_frame(std::span<const double> series, SeriesFrame frame, Run&& run) {
  // A level of -0.0 would move a -0.0 to +0.0.
  if (frame.is_identity() && !std::signbit(frame.level)) return run(series);
  return run(SeriesInFrame(series, frame));
}

}  // namespace time_series
