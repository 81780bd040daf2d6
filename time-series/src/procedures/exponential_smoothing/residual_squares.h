#pragma once
// The sum of squared one-step errors as a plain recursion forms it: each
// square as the runtime's float power gives it (x ** 2), added in order. The
// squares are taken a block at a time, in vector lanes, and added to the sum
// one a step while the recursion runs the next block: the sum's chain of
// additions runs beside the recursion's rather than after it.
// A run whose frame left its unit out (frame_keeping_values) squares its
// residuals in that unit, as a run in the unit does: no square passes the
// float range there, and each is the float power's at the unit's scale, the
// double the product gives where that is provably the power's, where past
// 2^400 the power alone decides, within 0.54 of a unit.
#include <algorithm>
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

  // Runs a recursion over `values`: `step` takes a value and gives its
  // residual, whose square is added. A block of steps at a time, with no
  // call among them, so that the recursion's state stays in registers.
  // False where a square overflowed, count() being the overflowed one's
  // index; the run stops at the end of its block. It stops before a block
  // too where `ended()`: a recursion given up need not go on.
  template <class Values, class Step, class Ended = bool (*)()>
  bool run(const Values& values, Step step, Ended ended = [] { return false; }) {
    const std::size_t n = values.size();
    // The sum in a local, which no residual's store can reach: it stays in
    // a register through the steps.
    double sum = sum_;
    for (std::size_t t = 0; t < n && !ended(); t += kBlock) {
      const std::size_t filled = std::min(kBlock, n - t);
      std::size_t i = 0;
      // A square of the block before a step (+0.0 where none waits, which
      // changes no sum of squares), then the rest of them.
      for (const double y : values.subspan(t, filled)) {
        sum = sum + squares_[i];
        residuals_[i++] = step(y);
      }
      for (; i < kBlock; ++i) sum = sum + squares_[i];
      if (!square_block(filled)) {
        sum_ = sum;
        return false;
      }
    }
    // The squares still waiting.
    for (const double square : squares_) sum = sum + square;
    sum_ = sum;
    return true;
  }

  // After a run.
  double sum() const { return std::ldexp(sum_, 2 * exponent_); }
  // The same in the unit, where it stays finite.
  double sum_in_unit() const { return sum_; }
  // A bound on what the unit's scaling rounds off: a residual and its square
  // below the normal range there round by at most 2^-1074 together.
  double unit_rounding() const {
    return exponent_ == 0 ? 0.0 : static_cast<double>(made_) * std::ldexp(0x1p-1074, 2 * exponent_);
  }
  // The power of two the residuals are squared in.
  int exponent() const { return exponent_; }
  // The residuals whose squares are made.
  std::size_t count() const { return made_; }

 private:
  static constexpr std::size_t kBlock = 256;

  // Makes the squares of the first `filled` residuals (in the unit) in the
  // first places of squares_, +0.0 after them.
  bool square_block(std::size_t filled) {
    const std::span<double> residuals = std::span(residuals_).first(filled);
    if (exponent_ != 0)
      for (double& e : residuals) e *= scale_;
    const std::size_t made = nuvo::float_squares(residuals, std::span(squares_).first(filled));
    std::fill(squares_.begin() + static_cast<std::ptrdiff_t>(filled), squares_.end(), 0.0);
    made_ += made;
    return made == filled;
  }

  std::array<double, kBlock> residuals_;
  std::array<double, kBlock> squares_{};  // the block before's, those after filled_ still to add
  int exponent_;
  double scale_;
  std::size_t made_ = 0;
  double sum_ = 0.0;
};

}  // namespace time_series
