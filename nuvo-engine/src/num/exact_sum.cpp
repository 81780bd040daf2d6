#include "num/exact_sum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "num/quad.h"

namespace nuvo {

void ExactAccumulator::add(double x) {
  std::size_t kept = 0;
  for (std::size_t j = 0; j < partials_.size(); ++j) {
    const double y = partials_[j];
    const bool x_is_big = !(std::fabs(x) < std::fabs(y));
    const Rounded<> sum = x_is_big ? fast_two_sum(x, y) : fast_two_sum(y, x);
    if (sum.error != 0.0) partials_[kept++] = sum.error;  // kept <= j: that entry was read already
    x = sum.value;
  }
  partials_.resize(kept);
  partials_.push_back(x);
}

double ExactAccumulator::rounded() const {
  if (partials_.empty()) return 0.0;
  std::size_t n = partials_.size();
  double hi = partials_[--n];
  double lo = 0.0;
  while (n > 0) {
    const Rounded<> sum = fast_two_sum(hi, partials_[--n]);
    hi = sum.value;
    lo = sum.error;
    if (lo != 0.0) break;
  }
  // Round half to even across partials: when the rest below lo has lo's sign,
  // the true sum lies beyond the halfway point that hi was rounded from.
  if (n > 0 && ((lo < 0.0 && partials_[n - 1] < 0.0) || (lo > 0.0 && partials_[n - 1] > 0.0))) {
    const double y = lo * 2.0;
    const double x = hi + y;
    if (y == x - hi) hi = x;
  }
  return hi;
}

namespace {

// Below this many items one compensated chain is as fast as the vector lanes.
constexpr std::size_t kFastMinimum = 32;
constexpr std::size_t kChains = 2;
constexpr std::size_t kLanes = 4 * kChains;
// Lane results up to this size add up without overflow.
constexpr double kSafeMagnitude = 0x1p1000;

double accumulate(std::span<const double> items) {
  ExactAccumulator sum;
  for (const double x : items) sum.add(x);
  return sum.rounded();
}

// One compensated chain per lane: the exact sum of its items is sum plus the
// exact sum of the rounding errors (2Sum makes each error exact), and error is
// those errors added in floating point, off by at most (count - 1) * 2^-53
// times their magnitudes, which error_size adds up.
struct Chain {
  Quad sum{};
  Quad error{};
  Quad error_size{};
};

[[gnu::always_inline]] inline void add_to_chain(Chain& chain, const double* at) {
  Quad x;
  std::memcpy(&x, at, sizeof x);
  const auto [t, e] = two_sum(chain.sum, x);
  chain.sum = t;
  chain.error += e;
  chain.error_size += e < 0.0 ? -e : e;
}

// The lanes' compensated sums of the items; built for AVX2 too where the
// processor has it (no fused multiply-add).
__attribute__((target_clones("avx2", "default"))) void compensated_lanes(std::span<const double> items,
                                                                        Chain (&chains)[kChains]) {
  const std::size_t n = items.size();
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (std::size_t c = 0; c < kChains; ++c) add_to_chain(chains[c], items.data() + i + 4 * c);
  double rest[kLanes] = {};  // the last items padded with 0.0, which changes nothing
  for (std::size_t k = 0; i + k < n; ++k) rest[k] = items[i + k];
  for (std::size_t c = 0; c < kChains; ++c) add_to_chain(chains[c], rest + 4 * c);
}

// The smaller distance from a finite r != 0 to a neighbouring double: the
// neighbours of |r| are one unit of its bit pattern away on either side.
double least_gap(double r) {
  const double size = std::fabs(r);
  const auto bits = std::bit_cast<std::uint64_t>(size);
  const double up = std::bit_cast<double>(bits + 1) - size;
  const double down = size - std::bit_cast<double>(bits - 1);
  return std::min(up, down);
}

// Whether r is the exactly rounded sum of n items whose sum is r + rest up
// to the float sum of n rounding errors of total size error_size.
bool is_rounded_sum(double r, double rest, double error_size, std::size_t n) {
  // How far the lanes' sum can be from the items' sum, with room to spare for
  // the roundings of this bound itself.
  const double bound = static_cast<double>(n + 1) * 0x1p-52 * error_size + 0x1p-1074;
  // The items' sum is strictly nearer to r than to any other double.
  return (std::fabs(rest) + bound) * (1.0 + 0x1p-40) < least_gap(r) / 2.0;
}

// A short span on one compensated chain, with the proof of the lanes below.
double short_sum(std::span<const double> items) {
  CompensatedSum chain;
  for (const double x : items) chain.add(x);
  const auto [sum, error, error_size] = chain;
  if (!(std::fabs(sum) <= kSafeMagnitude && std::fabs(error) <= kSafeMagnitude && std::isfinite(error_size)))
    return accumulate(items);
  const double r = sum + error;
  // An exact zero takes the accumulator's sign rule.
  if (r == 0.0) return accumulate(items);
  const double rest = two_sum(sum, error).error;  // sum + error less r, exactly
  if (is_rounded_sum(r, rest, error_size, items.size())) return r;
  return accumulate(items);
}

}  // namespace

double exact_sum_detail::sum_of_several(std::span<const double> items) {
  const std::size_t n = items.size();
  if (n < kFastMinimum) return short_sum(items);
  Chain chains[kChains];
  compensated_lanes(items, chains);

  // An infinity, a NaN or an overflow anywhere leaves a lane non-finite.
  ExactAccumulator lanes;
  double error_size = 0.0;
  for (const Chain& chain : chains) {
    for (int lane = 0; lane < 4; ++lane) {
      const double s = chain.sum[lane], e = chain.error[lane], z = chain.error_size[lane];
      if (!(std::fabs(s) <= kSafeMagnitude && std::fabs(e) <= kSafeMagnitude && std::isfinite(z)))
        return accumulate(items);
      lanes.add(s);
      lanes.add(e);
      error_size += z;
    }
  }
  const double r = lanes.rounded();
  // An exact zero takes the accumulator's sign rule.
  if (r == 0.0) return accumulate(items);
  // No addition in the lanes rounded: their sums are the items' exact sum,
  // which the lanes' accumulator rounded once, ties included.
  if (error_size == 0.0) return r;
  lanes.add(-r);
  const double rest = lanes.rounded();  // the lanes' sum less r, rounded once
  if (is_rounded_sum(r, rest, error_size, n)) return r;
  return accumulate(items);
}

}  // namespace nuvo
