#include "procedures/series_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include <emmintrin.h>

namespace time_series {

namespace {

constexpr double kLevelDominance = 0x1p16;
constexpr int kUnitExponentLimit = 400;
constexpr std::size_t kSample = 4096;

// The even exponent that brings `largest` into [1, 4), 0 where it already
// lies within [2^-400, 2^400].
int unit_exponent(double largest) {
  if (largest == 0.0 || !std::isfinite(largest)) return 0;
  const int e = std::ilogb(largest);
  if (-kUnitExponentLimit <= e && e < kUnitExponentLimit) return 0;
  return e - (e & 1);  // even, rounded down: largest * 2^-e lies in [1, 4)
}

// The median of value(t) over evenly spaced t in [0, size), at most
// kSample of them: enough that a few outliers cannot reach it.
template <class Value>
double sampled_median(std::size_t size, Value value) {
  const std::size_t count = std::min(size, kSample);
  std::vector<double> sample(count);
  // t = j * size / count, stepped without a division.
  const std::size_t stride = size / count;
  const std::size_t spare = size % count;
  std::size_t t = 0;
  std::size_t remainder = 0;
  for (std::size_t j = 0; j < count; ++j) {
    sample[j] = value(t);
    t += stride;
    remainder += spare;
    if (remainder >= count) {
      remainder -= count;
      ++t;
    }
  }
  const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(count / 2);
  std::nth_element(sample.begin(), middle, sample.end());
  return *middle;
}

// The typical step |x_{t+1} - x_t|: an outlier moves two steps.
double typical_step(const FrameCarriers& x) {
  return sampled_median(x.size() - 1, [&x](std::size_t t) { return std::fabs(x[t + 1] - x[t]); });
}

// A typical value of the series, one of its own.
double typical_value(const FrameCarriers& x) {
  return sampled_median(x.size(), [&x](std::size_t t) { return x[t]; });
}

// The same of a series that is not empty, in four running extremes held in
// two vector registers each: as an array the compiler stored them back every
// value. min_pd(v, low) is (v < low ? v : low), std::min's choice, and
// max_pd(v, high) std::max's, a NaN passed over in each. Of the doubles only
// +0 and -0 are equal and differ, so an extreme of 0 is then taken again in
// order.
Extremes series_extremes(std::span<const double> series) {
  constexpr std::size_t kLanes = 4;
  __m128d low_a = _mm_set1_pd(series[0]);
  __m128d low_b = low_a;
  __m128d high_a = low_a;
  __m128d high_b = low_a;
  const std::size_t whole = series.size() - series.size() % kLanes;
  for (std::size_t i = 0; i < whole; i += kLanes) {
    const __m128d a = _mm_loadu_pd(&series[i]);
    const __m128d b = _mm_loadu_pd(&series[i + 2]);
    low_a = _mm_min_pd(a, low_a);
    low_b = _mm_min_pd(b, low_b);
    high_a = _mm_max_pd(a, high_a);
    high_b = _mm_max_pd(b, high_b);
  }
  std::array<double, kLanes> low, high;
  _mm_storeu_pd(&low[0], low_a);
  _mm_storeu_pd(&low[2], low_b);
  _mm_storeu_pd(&high[0], high_a);
  _mm_storeu_pd(&high[2], high_b);
  Extremes out{std::min(std::min(low[0], low[1]), std::min(low[2], low[3])),
               std::max(std::max(high[0], high[1]), std::max(high[2], high[3]))};
  for (std::size_t i = whole; i < series.size(); ++i) {
    out.low = std::min(out.low, series[i]);
    out.high = std::max(out.high, series[i]);
  }
  if (out.low == 0.0) out.low = *std::ranges::find(series, 0.0);
  if (out.high == 0.0) out.high = *std::find(series.rbegin(), series.rend(), 0.0);
  return out;
}

Extremes extremes(const FrameCarriers& x) {
  const std::span<const double> series = x.series();
  Extremes out = series.empty() ? Extremes{*x.start(), *x.start()} : series_extremes(series);
  if (!series.empty()) x.found_series_extremes(out);
  if (x.start() && !series.empty()) {
    const double start = *x.start();
    if (start < out.low) out.low = start;
    if (!(start < out.high)) out.high = start;
  }
  return out;
}

double largest_of(const FrameCarriers& x) {
  const double largest = x.series_largest();
  return x.start() ? std::max(largest, std::fabs(*x.start())) : largest;
}

// Whether a - b is a double: the rounding error of the difference (Knuth's
// two-sum) is zero.
bool subtracts_exactly(double a, double b) {
  const double d = a - b;
  const double a_part = d + b;
  const double b_part = d - a_part;
  return std::isfinite(d) && (a - a_part) + (-b - b_part) == 0.0;
}

bool all_subtract_exactly(const FrameCarriers& x, double level) {
  return std::ranges::all_of(x.series(), [level](double v) { return subtracts_exactly(v, level); }) &&
         (!x.start() || subtracts_exactly(*x.start(), level));
}

// Four running maxima that the compiler keeps in one vector; a NaN is
// passed over in each, so the order does not change the result.
template <class Values>
double largest_of(Values values) {
  constexpr std::size_t kLanes = 4;
  std::array<double, kLanes> lanes{};
  const std::size_t whole = values.size() - values.size() % kLanes;
  for (std::size_t i = 0; i < whole; i += kLanes)
    for (std::size_t k = 0; k < kLanes; ++k) lanes[k] = std::max(lanes[k], std::fabs(values[i + k]));
  double largest = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
  for (std::size_t i = whole; i < values.size(); ++i) largest = std::max(largest, std::fabs(values[i]));
  return largest;
}

// The first of the series' own frame, its level alone and its unit alone
// that is not the identity and `takes` every companion; else the identity.
template <class Takes>
SeriesFrame first_frame_taking(const FrameCarriers& x, std::span<const Companion> companions, Takes takes) {
  const SeriesFrame own = series_frame(x);
  const auto takes_all = [&](SeriesFrame frame) {
    return std::ranges::all_of(companions, [&](Companion c) { return takes(frame, c); });
  };
  for (const SeriesFrame candidate : {own, SeriesFrame{own.level, 0}, SeriesFrame{0.0, unit_exponent(largest_of(x))}})
    if (!candidate.is_identity() && takes_all(candidate)) return candidate;
  return {};
}

}  // namespace

SeriesFrame series_frame(const FrameCarriers& x, double conditioning) {
  if (x.empty()) return {};
  const auto [low, high] = extremes(x);
  const double range = high - low;
  const double largest = std::max(std::fabs(low), std::fabs(high));
  const SeriesFrame unit_only{0.0, unit_exponent(largest)};
  if (!std::isfinite(range)) return unit_only;
  // Within 2^-16 of one another every value lies within a factor 2 of the
  // first, so each difference from it is exact. A constant series takes its
  // value as its level too: its deviations are then exactly 0, where a
  // rounded mean of copies of one value may miss it.
  double level = x[0];
  if (range != 0.0) {
    // An outlier widens the range but not the steps.
    const bool near_first = largest > kLevelDominance * range;
    const double step = typical_step(x);
    const double variation = step == 0.0 ? range : step;
    if (!near_first && largest * conditioning <= kLevelDominance * variation) return unit_only;
    // The first value may be the outlier, beside which the others would
    // still stand on a level of their own: then a typical value is the level.
    const double from_first = std::max(high - level, level - low);
    if (!near_first || from_first * conditioning > kLevelDominance * variation) {
      level = typical_value(x);
      if (!near_first && !all_subtract_exactly(x, level)) return unit_only;
    }
  }
  return {level, unit_exponent(std::max(high - level, level - low))};
}

double largest_magnitude(std::span<const double> values) { return largest_of(values); }

double FrameCarriers::series_largest() const {
  if (!found_extremes_) return largest_magnitude(series_);
  return std::max(std::fabs(found_extremes_->low), std::fabs(found_extremes_->high));
}

bool keeps_every_value(const FrameCarriers& x, SeriesFrame frame) {
  // Scaled up, a value only gains room.
  if (frame.exponent <= 0) return true;
  const double smallest_kept = std::ldexp(std::numeric_limits<double>::min(), frame.exponent);
  for (std::size_t t = 0; t < x.size(); ++t) {
    const double deviation = x[t] - frame.level;
    if (deviation != 0.0 && std::fabs(deviation) < smallest_kept) return false;
  }
  return true;
}

KeptFrame frame_keeping_values(const FrameCarriers& x, SeriesFrame frame) {
  if (keeps_every_value(x, frame)) return {frame};
  return {{frame.level, 0}, frame.exponent};
}

SeriesFrame unit_frame(std::span<const double> x) { return {0.0, unit_exponent(largest_magnitude(x))}; }

SeriesFrame ratio_frame(std::span<const double> x) {
  const SeriesFrame frame = unit_frame(x);
  for (const double v : x)
    if (std::fabs(unit_into(v, frame)) < std::numeric_limits<double>::min()) return {};
  return frame;
}

SeriesFrame frame_taking(const FrameCarriers& x, std::span<const Companion> companions) {
  return first_frame_taking(x, companions, [](SeriesFrame frame, Companion c) {
    return exactly_into_frame(c.value, frame, c.move).has_value();
  });
}

SeriesFrame frame_taking_in_range(const FrameCarriers& x, std::span<const Companion> companions) {
  return first_frame_taking(x, companions, [](SeriesFrame frame, Companion c) {
    const std::optional<double> framed = exactly_into_frame(c.value, frame, c.move);
    return framed && (frame.exponent == 0 || std::fabs(*framed) <= 0x1p400);
  });
}

SeriesFrame frame_keeping_normal(SeriesFrame frame, double v, int power) {
  constexpr int kLowestNormal = std::numeric_limits<double>::min_exponent - 1;
  // v 2^(-power e) >= 2^kLowestNormal while e <= (ilogb(v) - kLowestNormal) / power.
  const double largest = std::floor((std::ilogb(v) - kLowestNormal) / static_cast<double>(power));
  return {frame.level, static_cast<int>(largest)};
}

double series_into(double v, SeriesFrame frame) { return std::ldexp(v - frame.level, -frame.exponent); }

double series_back(double v, SeriesFrame frame) { return unit_back(v, frame) + frame.level; }

double moved_into(double v, SeriesFrame frame, int move) {
  return move == kOnLevel ? series_into(v, frame) : unit_into(v, frame, move);
}

double moved_back(double v, SeriesFrame frame, int move) {
  return move == kOnLevel ? series_back(v, frame) : unit_back(v, frame, move);
}

bool scales_exactly(double v, SeriesFrame frame, int power) {
  const double scaled = unit_into(v, frame, power);
  return std::isfinite(scaled) && unit_back(scaled, frame, power) == v;
}

std::optional<double> exactly_into_frame(double v, SeriesFrame frame, int move) {
  const bool exact = move == kOnLevel ? subtracts_exactly(v, frame.level) && scales_exactly(v - frame.level, frame)
                                      : scales_exactly(v, frame, move);
  if (!exact) return std::nullopt;
  return moved_into(v, frame, move);
}

std::vector<double> in_frame(std::span<const double> x, SeriesFrame frame) {
  std::vector<double> out(x.begin(), x.end());
  move_into_frame(out, frame);
  return out;
}

void move_into_frame(std::span<double> x, SeriesFrame frame) {
  for (double& v : x) v = series_into(v, frame);
}

SeriesInFrame::SeriesInFrame(std::span<const double> given, SeriesFrame frame)
    : given_(given), frame_(frame), level_(frame.level), scale_(1.0), rest_(1.0) {
  // 2^-exponent is a double down to 2^-1022 and up to 2^1022; past that
  // (values below 2^-1022) it scales up in two steps, each exact.
  constexpr int kLargestFactor = std::numeric_limits<double>::max_exponent - 2;
  const int up = -frame.exponent;
  scale_ = std::ldexp(1.0, std::min(up, kLargestFactor));
  rest_ = std::ldexp(1.0, up - std::min(up, kLargestFactor));
}

double SeriesInFrame::largest_magnitude() const { return largest_of(*this); }

}  // namespace time_series
