#pragma once
// The numbers the steps of simple smoothing and Holt are written over
// beside the multiprecision float (simple.cpp, holt.cpp), and what
// their pair runs share: the residuals' squares summed with their rests.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "num/error_free.h"
#include "procedures/carried_state.h"
#include "procedures/recursion_ladder.h"
#include "procedures/series_frame.h"
#include "procedures/trust_limits.h"

namespace time_series {

// A pair run's double and its rest (the exact value less it, many of its
// last places) as one compensated pair: the rest below the double's last
// place.
inline CompensatedPair as_pair(double value, double rest) {
  const nuvo::Rounded sum = nuvo::two_sum(value, rest);
  return {sum.value, sum.error};
}

// A double and its rest (the exact value less it) as a pair run carries
// them: the double on the plain chain of roundings, each operation's exact
// error gathered into the rest in doubles beside it, off that chain, so that
// a step waits on its plain operations alone.
struct RestPair {
  double value;
  double rest = 0.0;

  [[gnu::always_inline]] RestPair plus(const RestPair& other) const {
    const nuvo::Rounded sum = nuvo::two_sum(value, other.value);
    return {sum.value, sum.error + (rest + other.rest)};
  }
  [[gnu::always_inline]] RestPair minus(const RestPair& other) const {
    const nuvo::Rounded difference = nuvo::two_sum(value, -other.value);
    return {difference.value, difference.error - (other.rest - rest)};
  }
  [[gnu::always_inline]] RestPair times(double k) const {
    const nuvo::Rounded product = fma_two_product(k, value);
    return {product.value, product.error + k * rest};
  }
};

// The squares of a pair run's residuals, each a double and its rest: a
// compensated sum of the squares' doubles, their errors summed with the
// squares' rests, and the bound the residuals' own errors bring. Four
// residuals are squared and summed at once, lane by lane, off the run's own
// chain of operations; the lanes' partial sums each lie below the whole, so
// every error bound below holds as it does for one sum in order.
class PairSquares {
 public:
  // A residual, its double and rest, within `error` of the exact one.
  [[gnu::always_inline]] void add(const RestPair& residual, double error) {
    values_[pending_] = residual.value;
    rests_in_[pending_] = residual.rest;
    errors_[pending_] = error;
    if (++pending_ == kBlock) [[unlikely]] add_pending();
  }

  // The sum of `count` squares in the frame with its bound, taken back to
  // the series' unit, where it scales exactly.
  BoundedOutput output(std::size_t count, SeriesFrame frame) const {
    // Lanes left empty square 0 exactly.
    PairSquares all = *this;
    for (; all.pending_ % kLanes != 0 || all.pending_ == 0; ++all.pending_)
      all.values_[all.pending_] = all.rests_in_[all.pending_] = all.errors_[all.pending_] = 0.0;
    all.add_pending();
    double sum = all.sum_[0];
    double rests = all.rests_[0];
    double spread = all.spread_[0];
    for (std::size_t lane = 1; lane < kLanes; ++lane) {
      const nuvo::Rounded added = nuvo::two_sum(sum, all.sum_[lane]);
      sum = added.value;
      rests += added.error + all.rests_[lane];
      spread += all.spread_[lane];
    }
    // The squares are positive, so every partial sum lies below the last:
    // each error the compensated sum gathers is within 2^-53 of it, and each
    // rounding of the sum of those errors and the squares' rests within 2^-53
    // of it; the whole rounds once more to a double.
    const double n = static_cast<double>(count);
    const double value = sum + rests;
    const double error = spread * (1.0 + 0x1p-50) + (0x1p-100 + n * 0x1p-102 + n * n * 0x1p-105) * sum +
                         n * 4.0 * kSubnormalSpacing + kDoubleRounding * std::fabs(rests) +
                         kDoubleRounding * std::fabs(value);
    return {unit_back(value, frame, 2), unit_back(error, frame, 2), 2};
  }

 private:
  static constexpr std::size_t kLanes = sizeof(nuvo::Quad) / sizeof(double);
  // The residuals wait a block at a time: read back as lanes right after
  // they are stored one by one, they would stall the run on every fourth.
  static constexpr std::size_t kBlock = 16 * kLanes;

  // The pending residuals, kLanes at a time (a whole number of lanes); a
  // square's exact error by one fused multiply-add a lane where the
  // processor has it, else by Dekker's product: the same bits within the
  // split's limit. Out of the run's loop, which keeps its registers.
  void add_pending() {
    if (nuvo::has_fma()) {
      add_pending_fused();
    } else {
      add_pending_split();
    }
    pending_ = 0;
  }
  [[gnu::target("fma"), gnu::noinline]] void add_pending_fused() {
    for (std::size_t i = 0; i < pending_; i += kLanes) add_lanes<nuvo::FusedSquareError>(i);
  }
  [[gnu::noinline]] void add_pending_split() {
    for (std::size_t i = 0; i < pending_; i += kLanes) add_lanes<nuvo::SplitSquareError>(i);
  }

  template <class SquareErrors>
  [[gnu::always_inline]] void add_lanes(std::size_t from) {
    nuvo::Quad values, rests_in, errors;
    std::memcpy(&values, &values_[from], sizeof values);
    std::memcpy(&rests_in, &rests_in_[from], sizeof rests_in);
    std::memcpy(&errors, &errors_[from], sizeof errors);
    const nuvo::Rounded e = nuvo::two_sum(values, rests_in);
    // e's square, exact, plus 2 e.value e.error: the rest of it is below
    // 2^-106 of the square, and its roundings below 2^-102.
    const nuvo::Quad square = e.value * e.value;
    nuvo::Quad square_error;
    SquareErrors::of(e.value, square, square_error);
    const nuvo::Rounded added = nuvo::two_sum(sum_, square);
    sum_ = added.value;
    rests_ += added.error + (square_error + (e.value + e.value) * e.error);
    // |e.value + e.error| <= |e.value| (1 + 2^-52): twice it with room.
    nuvo::Quad size;
    nuvo::magnitudes(e.value, size);
    spread_ += errors * (3.0 * size + errors);
  }

  std::array<double, kBlock> values_{}, rests_in_{}, errors_{};  // the residuals not yet summed
  std::size_t pending_ = 0;
  nuvo::Quad sum_{}, rests_{}, spread_{};
};

}  // namespace time_series
