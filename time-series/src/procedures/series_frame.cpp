#include "procedures/series_frame.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace time_series {

namespace {

constexpr double kLevelDominance = 0x1p16;
constexpr int kUnitExponentLimit = 400;
// Steps sampled for the typical one: enough that a few outliers, which
// move two steps each, cannot reach the median.
constexpr std::size_t kStepSample = 4096;

// The even exponent that brings `largest` into [1, 4), 0 where it already
// lies within [2^-400, 2^400].
int unit_exponent(double largest) {
  if (largest == 0.0 || !std::isfinite(largest)) return 0;
  const int e = std::ilogb(largest);
  if (-kUnitExponentLimit <= e && e < kUnitExponentLimit) return 0;
  return e - (e & 1);  // even, rounded down: largest * 2^-e lies in [1, 4)
}

double largest_magnitude(std::span<const double> x) {
  double largest = 0.0;
  for (const double v : x) largest = std::max(largest, std::fabs(v));
  return largest;
}

// The median |x_{t+1} - x_t| over evenly spaced steps, at most kStepSample.
double typical_step(std::span<const double> x) {
  const std::size_t steps = x.size() - 1;
  const std::size_t count = std::min(steps, kStepSample);
  std::vector<double> sample(count);
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t t = j * steps / count;
    sample[j] = std::fabs(x[t + 1] - x[t]);
  }
  const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(count / 2);
  std::nth_element(sample.begin(), middle, sample.end());
  return *middle;
}

// Whether a - b is a double: the rounding error of the difference (Knuth's
// two-sum) is zero.
bool subtracts_exactly(double a, double b) {
  const double d = a - b;
  const double a_part = d + b;
  const double b_part = d - a_part;
  return std::isfinite(d) && (a - a_part) + (-b - b_part) == 0.0;
}

}  // namespace

SeriesFrame series_frame(std::span<const double> x, double conditioning) {
  if (x.empty()) return {};
  const auto [low, high] = std::minmax_element(x.begin(), x.end());
  const double range = *high - *low;
  const double largest = std::max(std::fabs(*low), std::fabs(*high));
  if (!std::isfinite(range)) return {0.0, unit_exponent(largest)};
  // Within 2^-16 of one another every value lies within a factor 2 of the
  // first, so each difference from it is exact.
  const bool near_first = largest > kLevelDominance * range;
  // A constant series takes its value as its level too: its deviations are
  // then exactly 0, where a rounded mean of copies of one value may miss it.
  if (range != 0.0 && !near_first) {
    const double step = typical_step(x);
    const double variation = step == 0.0 ? range : std::min(step, range);
    if (largest * conditioning <= kLevelDominance * variation) return {0.0, unit_exponent(largest)};
    const double first = x.front();
    if (!near_first && !std::ranges::all_of(x, [first](double v) { return subtracts_exactly(v, first); }))
      return {0.0, unit_exponent(largest)};
  }
  const double level = x.front();
  return {level, unit_exponent(std::max(*high - level, level - *low))};
}

SeriesFrame unit_frame(std::span<const double> x) { return {0.0, unit_exponent(largest_magnitude(x))}; }

SeriesFrame ratio_frame(std::span<const double> x) {
  const SeriesFrame frame = unit_frame(x);
  for (const double v : x)
    if (std::fabs(unit_into(v, frame)) < std::numeric_limits<double>::min()) return {};
  return frame;
}

double series_into(double v, SeriesFrame frame) { return std::ldexp(v - frame.level, -frame.exponent); }

double unit_into(double v, SeriesFrame frame, int power) { return std::ldexp(v, -power * frame.exponent); }

double unit_back(double v, SeriesFrame frame, int power) { return std::ldexp(v, power * frame.exponent); }

double series_back(double v, SeriesFrame frame) { return unit_back(v, frame) + frame.level; }

double moved_back(double v, SeriesFrame frame, int move) {
  return move == kOnLevel ? series_back(v, frame) : unit_back(v, frame, move);
}

bool scales_exactly(double v, SeriesFrame frame, int power) {
  const double scaled = unit_into(v, frame, power);
  return std::isfinite(scaled) && unit_back(scaled, frame, power) == v;
}

std::vector<double> in_frame(std::span<const double> x, SeriesFrame frame) {
  std::vector<double> out(x.size());
  for (std::size_t t = 0; t < x.size(); ++t) out[t] = series_into(x[t], frame);
  return out;
}

}  // namespace time_series
