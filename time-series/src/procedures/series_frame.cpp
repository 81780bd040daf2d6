#include "procedures/series_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace time_series {

namespace {

constexpr double kLevelDominance = 0x1p16;
constexpr int kUnitExponentLimit = 400;

int unit_exponent(std::span<const double> x) {
  double largest = 0.0;
  for (const double v : x) largest = std::max(largest, std::fabs(v));
  if (largest == 0.0 || !std::isfinite(largest)) return 0;
  const int e = std::ilogb(largest);
  if (-kUnitExponentLimit <= e && e < kUnitExponentLimit) return 0;
  return e - (e & 1);  // even, rounded down: largest * 2^-e lies in [1, 4)
}

}  // namespace

SeriesFrame series_frame(std::span<const double> x) {
  if (x.empty()) return {};
  const auto [low, high] = std::minmax_element(x.begin(), x.end());
  const double range = *high - *low;
  const double largest = std::max(std::fabs(*low), std::fabs(*high));
  // A constant series takes its value as its level too: its deviations are
  // then exactly 0, where a rounded mean of copies of one value may miss it.
  if (!std::isfinite(range) || (range != 0.0 && largest <= kLevelDominance * range)) return unit_frame(x);
  SeriesFrame frame{x.front(), 0};
  frame.exponent = unit_exponent(in_frame(x, frame));
  return frame;
}

SeriesFrame unit_frame(std::span<const double> x) { return {0.0, unit_exponent(x)}; }

SeriesFrame ratio_frame(std::span<const double> x) {
  const SeriesFrame frame = unit_frame(x);
  for (const double v : x)
    if (std::fabs(std::ldexp(v, -frame.exponent)) < std::numeric_limits<double>::min()) return {};
  return frame;
}

bool scales_exactly(double v, SeriesFrame frame, int power) {
  const double scaled = std::ldexp(v, -power * frame.exponent);
  return std::isfinite(scaled) && unit_back(scaled, frame, power) == v;
}

std::vector<double> in_frame(std::span<const double> x, SeriesFrame frame) {
  std::vector<double> out(x.begin(), x.end());
  for (double& v : out) v = std::ldexp(v - frame.level, -frame.exponent);
  return out;
}

double unit_back(double v, SeriesFrame frame, int power) { return std::ldexp(v, power * frame.exponent); }

double series_back(double v, SeriesFrame frame) { return unit_back(v, frame) + frame.level; }

}  // namespace time_series
