#include "procedures/change_points/cost_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "num/exact_sum.h"
#include "panic.h"
#include "procedures/float_arith.h"
#include "py/power.h"

namespace time_series {

namespace {

// The exact cost of `length` copies of c. fsum of the copies is c * length
// rounded once, so the mean is (c * length) / length; every deviation is the
// same double d, and the exact sum of the copies of d ** 2 is rounded once.
double flat_cost(double c, double length) {
  const double mean = (c * length) / length;
  if (mean == c) return 0.0;
  const auto square = float_square(c - mean);
  if (!square) nuvo::panic("flat_cost: a square outside the finite domain");
  return length * *square;
}

using Quad = double __attribute__((vector_size(32)));

// The range of the cost of values v_1..v_L from the running sums
// s1 = sum w and s2 = sum w * w of their deviations w = v - c from the first
// value c, summed in order. With W = sum w^2 over the rounded w (u = 2^-53):
// - s2 is within L u W (plus L 2^-1075 of underflow) of W, s1 within
//   L u sum|w| <= L u sqrt(L W) of its sum, so s2 - s1 * s1 / L, evaluated in
//   three more roundings, is within (1.53 L + 2.1) 2^-52 W of the centred
//   sum of squares of the w;
// - each w is within u |w| of v - c, and the square root of a centred sum
//   of squares is a seminorm, so the centred sum C of the v (with their true
//   mean) is within a further 2^-52 W;
// - the exact cost squares v - m for the rounded mean m, which adds
//   L (mean - m)^2 <= 2^-102 (L c^2 + W), and rounds each deviation and
//   square and the sum: relative 2^-43.5 (pow trusted to 2^-44), plus
//   L 2^-1074 for squares below the normal range.
// 2 (L + 4) 2^-52 W bounds the first two, and the factors 1 -+ 2^-42 cover
// the last and the roundings of the bounds themselves. Lanes of four lengths
// at once (T is a double or a Quad); no fused multiply-add.
template <class T>
void centred_cost_range(const T& s1, const T& s2, double c, const T& length, T& low, T& high) {
  const T tiny = length * 0x1p-1073;
  const T sum_of_squares = s2 * (1.0 + (length + 4.0) * 0x1p-52) + tiny;
  const T centred = s2 - s1 * s1 / length;
  const T error = 2.0 * (length + 4.0) * 0x1p-52 * sum_of_squares;
  const T mean_error = (length * (c * c) + sum_of_squares) * 0x1p-100;
  low = (centred - error) * (1.0 - 0x1p-42) - tiny;
  high = (centred + error + mean_error) * (1.0 + 0x1p-42) + tiny;
}

// The ranges of lengths from+1, ..., low.size() from the running sums held
// in low (s1) and high (s2), in place. Built for AVX2 too where the processor
// has it.
__attribute__((target_clones("avx2", "default"))) void ranges_from_sums(std::size_t from, double c,
                                                                         std::span<double> low,
                                                                         std::span<double> high) {
  std::size_t k = from;
  if (low.size() >= 4) {
    Quad length = {1.0, 2.0, 3.0, 4.0};
    length += static_cast<double>(k);
    for (; k + 4 <= low.size(); k += 4, length += 4.0) {
      Quad s1, s2, l, h;
      std::memcpy(&s1, &low[k], sizeof s1);
      std::memcpy(&s2, &high[k], sizeof s2);
      centred_cost_range(s1, s2, c, length, l, h);
      l = l > 0.0 ? l : Quad{};
      std::memcpy(&low[k], &l, sizeof l);
      std::memcpy(&high[k], &h, sizeof h);
    }
  }
  for (; k < low.size(); ++k) {
    double l, h;
    centred_cost_range(low[k], high[k], c, static_cast<double>(k + 1), l, h);
    low[k] = std::max(l, 0.0);
    high[k] = h;
  }
}

}  // namespace

double exact_segment_cost(std::span<const double> segment) {
  const double mean = nuvo::exact_sum(segment) / static_cast<double>(segment.size());
  thread_local std::vector<double> deviations;
  thread_local std::vector<double> squares;
  deviations.resize(segment.size());
  squares.resize(segment.size());
  for (std::size_t k = 0; k < segment.size(); ++k) deviations[k] = segment[k] - mean;
  // The runtime's power, not d * d: the platform's pow rounds some squares
  // the other way.
  if (nuvo::float_squares(deviations, squares) < segment.size())
    nuvo::panic("exact_segment_cost: a square outside the finite domain");
  return nuvo::exact_sum(squares);
}

void prefix_cost_ranges(std::span<const double> values, CostRanges& ranges) {
  ranges.low.resize(values.size());
  ranges.high.resize(values.size());
  if (values.empty()) return;
  const double c = values[0];
  const auto first_other = std::ranges::find_if(values, [c](double v) { return v != c; });
  const auto flat = static_cast<std::size_t>(first_other - values.begin());
  for (std::size_t length = 1; length <= flat; ++length) {
    const double cost = flat_cost(c, static_cast<double>(length));
    ranges.low[length - 1] = cost;
    ranges.high[length - 1] = cost;
  }
  // The deviations of the run are zero, so the sums start at the run's end.
  double s1 = 0.0;
  double s2 = 0.0;
  for (std::size_t k = flat; k < values.size(); ++k) {
    const double w = values[k] - c;
    s1 += w;
    s2 += w * w;
    ranges.low[k] = s1;
    ranges.high[k] = s2;
  }
  ranges_from_sums(flat, c, ranges.low, ranges.high);
}

__attribute__((target_clones("avx2", "default"))) double least(std::span<const double> values) {
  double best = values[0];
  std::size_t k = 0;
  if (values.size() >= 4) {
    Quad lanes, v;
    std::memcpy(&lanes, values.data(), sizeof lanes);
    for (k = 4; k + 4 <= values.size(); k += 4) {
      std::memcpy(&v, &values[k], sizeof v);
      lanes = v < lanes ? v : lanes;
    }
    best = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
  }
  for (; k < values.size(); ++k) best = std::min(best, values[k]);
  return best;
}

}  // namespace time_series
