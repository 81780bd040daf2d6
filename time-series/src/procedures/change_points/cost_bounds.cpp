#include "procedures/change_points/cost_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "num/exact_sum.h"
#include "num/quad.h"
#include "panic.h"
#include "procedures/float_arith.h"
#include "procedures/memory_bound.h"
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

using nuvo::Quad;

// The range of the exact cost of values v_1..v_L from a range of their
// centred sum of squares C (about their true mean) and a bound W on the sum
// of their squared deviations from the first value c: the exact cost squares
// v - m for the rounded mean m, which adds L (mean - m)^2 <= 2^-102 (L c^2 +
// W), and rounds each deviation and square and the sum: relative 2^-43.5
// (pow trusted to 2^-44), plus L 2^-1074 for squares below the normal range.
// The factors 1 -+ 2^-42 cover these and the roundings of the bounds
// themselves. T is a double or a Quad.
template <class T>
void cost_range_of_centred(const T& centred_low, const T& centred_high, double c, const T& length,
                           const T& sum_of_squares, T& low, T& high) {
  const T tiny = length * 0x1p-1073;
  const T mean_error = (length * (c * c) + sum_of_squares) * 0x1p-100;
  low = centred_low * (1.0 - 0x1p-42) - tiny;
  high = (centred_high + mean_error) * (1.0 + 0x1p-42) + tiny;
}

// The range of the cost of values v_1..v_L from the running sums
// s1 = sum w and s2 = sum w * w of their deviations w = v - c from the first
// value c, summed in order. With W = sum w^2 over the rounded w (u = 2^-53):
// - s2 is within L u W (plus L 2^-1075 of underflow) of W, s1 within
//   L u sum|w| <= L u sqrt(L W) of its sum, so s2 - s1 * s1 / L, evaluated in
//   three more roundings, is within (1.53 L + 2.1) 2^-52 W of the centred
//   sum of squares of the w;
// - each w is within u |w| of v - c, and the square root of a centred sum
//   of squares is a seminorm, so the centred sum C of the v (with their true
//   mean) is within a further 2^-52 W.
// 2 (L + 4) 2^-52 W bounds both. Lanes of four lengths at once (T is a
// double or a Quad); no fused multiply-add.
template <class T>
void centred_cost_range(const T& s1, const T& s2, double c, const T& length, T& low, T& high) {
  const T tiny = length * 0x1p-1073;
  const T sum_of_squares = s2 * (1.0 + (length + 4.0) * 0x1p-52) + tiny;
  const T centred = s2 - s1 * s1 / length;
  const T error = 2.0 * (length + 4.0) * 0x1p-52 * sum_of_squares;
  cost_range_of_centred<T>(centred - error, centred + error, c, length, sum_of_squares, low, high);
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

// The range of the cost of values v_1..v_L from compensated sums s1 of their
// deviations w = v - c from the first value c and s2 of the rounded squares
// p = w * w. With u = 2^-53 and tiny = L 2^-1073 for underflow:
// - each sum's exact errors E add up to its float `error` within
//   slack = L 2^-52 error_size + tiny, so sum w = s1.sum + E1 and
//   sum p = s2.sum + E2 hold exactly;
// - W = (s2.sum + |s2.error| + slack2) (1 + 2^-50) + tiny bounds sum p,
//   sum w^2 (each p within u of w^2) and the sum of the (v - c)^2;
// - the centred sum of the w, sum w^2 - (sum w)^2 / L, is
//   s2.sum + E2 + Q - s1.sum^2 / L - 2 s1.sum E1 / L - E1^2 / L with
//   |Q| <= u W. Evaluated as (s2.sum - sq) + (s2.error - cross), each
//   rounding within u of its result (sq and cross, of two roundings each,
//   within 2.02 u), it is off by at most u (2.02 sq + |d1| + 2.02 |cross| +
//   |d2| + |centred| + W) + slack2 + 2 |s1.sum| slack1 / L + (|s1.error| +
//   slack1)^2 / L;
// - each w is within u |w| of v - c, and the square root of a centred sum of
//   squares is a seminorm, so the centred sum of the v is within a further
//   2.01 u W.
// The bound below doubles the terms in u and adds 2^-40 of itself for its
// own roundings.
CostRange narrow_cost_range(const nuvo::CompensatedSum& s1, const nuvo::CompensatedSum& s2, double c, double length) {
  constexpr double u = 0x1p-53;
  const double tiny = length * 0x1p-1073;
  const double slack1 = length * 0x1p-52 * s1.error_size + tiny;
  const double slack2 = length * 0x1p-52 * s2.error_size + tiny;
  const double sum_of_squares = (s2.sum + std::fabs(s2.error) + slack2) * (1.0 + 0x1p-50) + tiny;
  const double sq = s1.sum * s1.sum / length;
  const double d1 = s2.sum - sq;
  const double cross = 2.0 * s1.sum * s1.error / length;
  const double d2 = s2.error - cross;
  const double centred = d1 + d2;
  const double e1 = std::fabs(s1.error) + slack1;
  const double rounding =
      2.0 * u * (((((2.02 * sq + std::fabs(d1)) + 2.02 * std::fabs(cross)) + std::fabs(d2)) + std::fabs(centred)) +
                 3.01 * sum_of_squares);
  const double error =
      ((((rounding + slack2) + 2.0 * std::fabs(s1.sum) * slack1 / length) + e1 * e1 / length) + tiny) *
      (1.0 + 0x1p-40);
  double low, high;
  cost_range_of_centred(centred - error, centred + error, c, length, sum_of_squares, low, high);
  return {std::max(low, 0.0), high};
}

// The exact costs of the run of values equal to the first, into `ranges` as
// ranges of one double each, and the run's length. The values are taken in
// the order at(0), at(1), ..., and the range of the first L is kept at
// at(L - 1).
template <class Order>
std::size_t flat_run(std::span<const double> values, Order at, CostRanges& ranges) {
  ranges.low.resize(values.size());
  ranges.high.resize(values.size());
  if (values.empty()) return 0;
  const double c = values[at(0)];
  std::size_t flat = 0;
  for (; flat < values.size() && values[at(flat)] == c; ++flat) {
    const double cost = flat_cost(c, static_cast<double>(flat + 1));
    ranges.low[at(flat)] = cost;
    ranges.high[at(flat)] = cost;
  }
  return flat;
}

// narrow_cost_range for the first L values in the order `at`, for every L.
template <class Order>
void narrow_cost_ranges(std::span<const double> values, Order at, CostRanges& ranges) {
  const std::size_t flat = flat_run(values, at, ranges);
  if (flat == values.size()) return;
  const double c = values[at(0)];
  // The deviations of the run are zero, so the sums start at the run's end.
  nuvo::CompensatedSum s1;
  nuvo::CompensatedSum s2;
  for (std::size_t k = flat; k < values.size(); ++k) {
    const double w = values[at(k)] - c;
    s1.add(w);
    s2.add(w * w);
    const CostRange range = narrow_cost_range(s1, s2, c, static_cast<double>(k + 1));
    ranges.low[at(k)] = range.low;
    ranges.high[at(k)] = range.high;
  }
}

std::size_t in_order(std::size_t k) { return k; }

}  // namespace

double exact_segment_cost(std::span<const double> segment) {
  const double mean = nuvo::exact_sum(segment) / static_cast<double>(segment.size());
  // Kept from call to call and only ever grown: a search computes many long
  // segments, and filling the buffers afresh each time would double its work.
  thread_local std::vector<double> deviation_buffer;
  thread_local std::vector<double> square_buffer;
  if (deviation_buffer.size() < segment.size()) {
    deviation_buffer.resize(segment.size());
    square_buffer.resize(segment.size());
  }
  const std::span<double> deviations(deviation_buffer.data(), segment.size());
  const std::span<double> squares(square_buffer.data(), segment.size());
  for (std::size_t k = 0; k < segment.size(); ++k) deviations[k] = segment[k] - mean;
  // The runtime's power, not d * d: the platform's pow rounds some squares
  // the other way.
  if (nuvo::float_squares(deviations, squares) < segment.size())
    nuvo::panic("exact_segment_cost: a square outside the finite domain");
  return nuvo::exact_sum(squares);
}

void prefix_cost_ranges(std::span<const double> values, CostRanges& ranges) {
  const std::size_t flat = flat_run(values, in_order, ranges);
  if (flat == values.size()) return;
  const double c = values[0];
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

void narrow_prefix_cost_ranges(std::span<const double> values, CostRanges& ranges) {
  narrow_cost_ranges(values, in_order, ranges);
}

void narrow_suffix_cost_ranges(std::span<const double> values, CostRanges& ranges) {
  const std::size_t last = values.size() - 1;
  narrow_cost_ranges(values, [last](std::size_t k) { return last - k; }, ranges);
}

std::expected<void, nuvo::PyError> check_exact_work(std::string_view what, std::size_t undecided,
                                                    std::int64_t length) {
  constexpr double kMostExactValues = 7.5e8;
  const auto most = static_cast<std::int64_t>(kMostExactValues / static_cast<double>(std::max<std::int64_t>(length, 1)));
  return check_count_time_bound(what, static_cast<std::int64_t>(undecided), most, values_in(length, "the series"));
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
