#include "procedures/carried_state.h"

#include <algorithm>
#include <cmath>

namespace time_series {

namespace {

constexpr double kOffSeries = 0x1p16;

// Past this magnitude Dekker's split would overflow.
constexpr double kSplitLimit = 0x1p995;

struct Rounded {
  double value, error;  // value + error is the exact result
};

// Knuth's two-sum: the rounded sum and its exact error.
Rounded two_sum(double a, double b) {
  const double sum = a + b;
  const double b_part = sum - a;
  const double a_part = sum - b_part;
  return {sum, (a - a_part) + (b - b_part)};
}

// Dekker's product: the rounded product and its error, exact unless a
// factor is too large to split or the error falls below the normal range.
Rounded two_product(double a, double b) {
  const double product = a * b;
  if (!std::isfinite(product) || std::fabs(a) > kSplitLimit || std::fabs(b) > kSplitLimit) return {product, 0.0};
  // Each factor as two halves of 26 bits, whose products are exact.
  struct Halves {
    double high, low;
  };
  const auto split = [](double v) {
    const double scaled = (0x1p27 + 1.0) * v;
    const double high = scaled - (scaled - v);
    return Halves{high, v - high};
  };
  const Halves x = split(a);
  const Halves y = split(b);
  const double error = ((x.high * y.high - product) + x.high * y.low + x.low * y.high) + x.low * y.low;
  return {product, error};
}

}  // namespace

CarriedState CarriedState::normalised(double sum, double error, bool carry) {
  // Past the float range the error means nothing: the state is the plain one.
  if (!std::isfinite(sum)) return {sum, 0.0, carry};
  const double high = sum + error;
  if (!std::isfinite(high)) return {high, 0.0, carry};
  return {high, error - (high - sum), carry};
}

CarriedState CarriedState::on_level_into(double v, SeriesFrame frame, bool carry) {
  // v and the level scale exactly, so the shift of the scaled values is the
  // scaled shift, and two-sum gives it whole.
  const Rounded shift = two_sum(unit_into(v, frame), -unit_into(frame.level, frame));
  return {shift.value, shift.error, carry || shift.error != 0.0};
}

CarriedState CarriedState::plus(const CarriedState& other) const {
  const bool carry = carry_ || other.carry_;
  if (!carry) return {high_ + other.high_, 0.0, false};
  const Rounded sum = two_sum(high_, other.high_);
  return normalised(sum.value, sum.error + (low_ + other.low_), true);
}

CarriedState CarriedState::minus(const CarriedState& other) const {
  return plus(CarriedState(-other.high_, -other.low_, other.carry_));
}

CarriedState CarriedState::times(double k) const {
  if (!carry_) return {k * high_, 0.0, false};
  const Rounded product = two_product(k, high_);
  return normalised(product.value, product.error + k * low_, true);
}

double CarriedState::on_level_back(SeriesFrame frame) const {
  if (frame.is_identity()) return high_;
  const double high = unit_back(high_, frame);
  if (!carry_) return high + frame.level;
  const Rounded sum = two_sum(high, frame.level);
  return sum.value + (sum.error + unit_back(low_, frame));
}

bool starts_off_series(std::span<const double> series, std::initializer_list<double> starts) {
  const double largest = largest_magnitude(series);
  return std::ranges::any_of(starts, [largest](double start) { return std::fabs(start) > kOffSeries * largest; });
}

}  // namespace time_series
