#pragma once
// The sum of squared one-step errors as a plain recursion forms it: each
// square as the runtime's float power gives it (x ** 2), added in order. The
// squares are taken a block at a time, in vector lanes, and added to the sum
// one a step while the recursion runs the next block: the sum's chain of
// additions runs beside the recursion's rather than after it.
#include <array>
#include <cstddef>
#include <span>

#include "py/power.h"

namespace time_series {

class ResidualSquares {
 public:
  // Adds a residual, and one square of the block before to the sum; false
  // where a square of the block it completes overflowed, count() being the
  // overflowed one's index.
  bool add(double e) {
    // +0.0 where no square waits, which changes no sum of squares.
    sum_ = sum_ + squares_[filled_];
    residuals_[filled_++] = e;
    return filled_ < kBlock || square_block();
  }

  // Adds the squares still waiting and those of the last block, false as
  // add.
  bool finish() {
    for (std::size_t i = filled_; i < kBlock; ++i) sum_ = sum_ + squares_[i];
    const std::size_t last = filled_;
    if (!square_block()) return false;
    for (std::size_t i = 0; i < last; ++i) sum_ = sum_ + squares_[i];
    return true;
  }

  // After finish.
  double sum() const { return sum_; }
  // The residuals whose squares are made.
  std::size_t count() const { return made_; }

 private:
  static constexpr std::size_t kBlock = 256;

  // The squares of the residuals filled, into the first places of squares_.
  bool square_block() {
    const std::size_t made =
        nuvo::float_squares(std::span(residuals_).first(filled_), std::span(squares_).first(filled_));
    made_ += made;
    const bool all = made == filled_;
    filled_ = 0;
    return all;
  }

  std::array<double, kBlock> residuals_;
  std::array<double, kBlock> squares_{};  // the block before's, those after filled_ still to add
  std::size_t filled_ = 0;
  std::size_t made_ = 0;
  double sum_ = 0.0;
};

}  // namespace time_series
