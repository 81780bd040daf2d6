#pragma once
// The sum of squared one-step errors as a plain recursion forms it: each
// square as the runtime's float power gives it (x ** 2), added in order. The
// squares are taken a block at a time, in vector lanes, beside the recursion.
// A run whose frame left its unit out (frame_keeping_values) squares its
// residuals in that unit, as a run in the unit does: no square passes the
// float range there, and each is the float power's at the unit's scale, the
// double the product gives where that is provably the power's, where past
// 2^400 the power alone decides, within 0.54 of a unit.
#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "py/power.h"

namespace time_series {

class ResidualSquares {
 public:
  // The residuals squared times 2^(-2 exponent), the sum taken back.
  explicit ResidualSquares(int exponent = 0) : exponent_(exponent), scale_(std::ldexp(1.0, -exponent)) {}

  // Adds a residual; false where a square of the block it completes
  // overflowed, count() being the overflowed one's index.
  bool add(double e) {
    residuals_[filled_++] = e;
    return filled_ < kBlock || add_block();
  }

  // Adds the residuals of the last block, false as add.
  bool finish() { return filled_ == 0 || add_block(); }

  double sum() const { return std::ldexp(sum_, 2 * exponent_); }
  // A bound on what the unit's scaling rounds off: a residual and its square
  // below the normal range there round by at most 2^-1074 together.
  double unit_rounding() const {
    return exponent_ == 0 ? 0.0 : static_cast<double>(summed_) * std::ldexp(0x1p-1074, 2 * exponent_);
  }
  // The residuals whose squares are in the sum.
  std::size_t count() const { return summed_; }

 private:
  static constexpr std::size_t kBlock = 256;

  bool add_block() {
    const std::span<double> residuals = std::span(residuals_).first(filled_);
    if (exponent_ != 0)
      for (double& e : residuals) e *= scale_;
    const std::size_t made = nuvo::float_squares(residuals, std::span(squares_).first(filled_));
    for (std::size_t i = 0; i < made; ++i) sum_ = sum_ + squares_[i];
    summed_ += made;
    const bool all = made == filled_;
    filled_ = 0;
    return all;
  }

  std::array<double, kBlock> residuals_;
  std::array<double, kBlock> squares_;
  int exponent_;
  double scale_;
  std::size_t filled_ = 0;
  std::size_t summed_ = 0;
  double sum_ = 0.0;
};

}  // namespace time_series
