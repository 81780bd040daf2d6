#include "procedures/change_point/cost_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "num/exact_sum.h"
#include "panic.h"
#include "procedures/float_arith.h"

namespace time_series {

namespace {

using Quad = double __attribute__((vector_size(32)));

// Values up to 2^480 in series of up to 2^24 values: deviations stay below
// 2^481, squares below 2^962 and sums of squares below 2^986.
constexpr double kLargestValue = 0x1p480;
constexpr std::size_t kLongestSeries = std::size_t{1} << 24;

// sum((v - mean) * (v - mean)) in plain double arithmetic, in any order;
// built for AVX2 too where the processor has it (no fused multiply-add).
__attribute__((target_clones("avx2", "default"))) double rough_squared_deviations(std::span<const double> segment,
                                                                                 double mean) {
  const Quad m = {mean, mean, mean, mean};
  const auto add_squares = [&](Quad& acc, std::size_t at) {
    Quad v;
    std::memcpy(&v, segment.data() + at, sizeof v);
    const Quad d = v - m;
    acc += d * d;
  };
  // Four independent sums, so that the additions overlap.
  Quad a0 = {}, a1 = {}, a2 = {}, a3 = {};
  std::size_t i = 0;
  for (; i + 16 <= segment.size(); i += 16) {
    add_squares(a0, i);
    add_squares(a1, i + 4);
    add_squares(a2, i + 8);
    add_squares(a3, i + 12);
  }
  const Quad lanes = (a0 + a1) + (a2 + a3);
  double total = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (; i < segment.size(); ++i) {
    const double d = segment[i] - mean;
    total += d * d;
  }
  return total;
}

}  // namespace

CostRange add_ranges(CostRange a, CostRange b) { return {a.low + b.low, a.high + b.high}; }

bool costs_stay_finite(std::span<const double> values) {
  if (values.size() > kLongestSeries) return false;
  return std::ranges::all_of(values, [](double v) { return std::fabs(v) <= kLargestValue; });
}

double exact_segment_cost(std::span<const double> segment) {
  const double mean = nuvo::exact_sum(segment) / static_cast<double>(segment.size());
  std::vector<double> squares;
  squares.reserve(segment.size());
  for (const double v : segment) {
    // The runtime's power, not d * d: the platform's pow rounds some squares
    // the other way.
    const auto square = float_square(v - mean);
    if (!square) nuvo::panic("exact_segment_cost: a square outside the finite domain");
    squares.push_back(*square);
  }
  return nuvo::exact_sum(squares);
}

// With d = v - mean rounded, the exact cost rounds the exact sum T of
// pow(d, 2) over the segment; the rough sum A rounds each d * d and every
// partial sum. pow is trusted to 2^-44 of d^2 (glibc: within 1 ulp), d * d
// is within 2^-53 of it, and the additions of L non-negative terms in lanes
// are within (L + 16) * 2^-53 of their sum, so |A - T| <= eps * T +
// L * 2^-1072 with eps = (L + 16) * 2^-52 + 2^-42, the absolute part for
// squares below the normal range. The bounds use 4 * eps, which also covers
// their own roundings, and rounding T is monotone, so low <= cost <= high.
CostRange segment_cost_range(std::span<const double> segment, double mean) {
  const double rough = rough_squared_deviations(segment, mean);
  // Every deviation exactly zero: each square is pow(0, 2) = 0, so the cost is
  // 0.0 itself (a constant segment whose mean came out exact).
  if (rough == 0.0 && std::ranges::all_of(segment, [mean](double v) { return v == mean; })) return {0.0, 0.0};
  const double length = static_cast<double>(segment.size());
  const double eps = (length + 16.0) * 0x1p-52 + 0x1p-42;
  const double tiny = length * 0x1p-1069;
  const double low = rough > tiny ? (rough - tiny) * (1.0 - 4.0 * eps) : 0.0;
  const double high = (rough + tiny) * (1.0 + 4.0 * eps);
  return {low, high};
}

}  // namespace time_series
