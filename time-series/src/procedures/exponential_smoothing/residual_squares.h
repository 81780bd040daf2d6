#pragma once
// The sum of squared one-step errors as a plain recursion forms it: each
// square as the runtime's float power gives it (x ** 2), added in order. The
// squares are taken a block at a time, in vector lanes, beside the recursion.
#include <array>
#include <cstddef>
#include <span>

#include "py/power.h"

namespace time_series {

class ResidualSquares {
 public:
  // Adds a residual; false where a square of the block it completes
  // overflowed, count() being the overflowed one's index.
  bool add(double e) {
    residuals_[filled_++] = e;
    return filled_ < kBlock || add_block();
  }

  // Adds the residuals of the last block, false as add.
  bool finish() { return filled_ == 0 || add_block(); }

  double sum() const { return sum_; }
  // The residuals whose squares are in the sum.
  std::size_t count() const { return summed_; }

 private:
  static constexpr std::size_t kBlock = 256;

  bool add_block() {
    const std::span<double> residuals = std::span(residuals_).first(filled_);
    const std::size_t made = nuvo::float_squares(residuals, std::span(squares_).first(filled_));
    for (std::size_t i = 0; i < made; ++i) sum_ = sum_ + squares_[i];
    summed_ += made;
    const bool all = made == filled_;
    filled_ = 0;
    return all;
  }

  std::array<double, kBlock> residuals_;
  std::array<double, kBlock> squares_;
  std::size_t filled_ = 0;
  std::size_t summed_ = 0;
  double sum_ = 0.0;
};

}  // namespace time_series
