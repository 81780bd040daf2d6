#include "procedures/trends_and_averages/stable_median.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "procedures/float_arith.h"
#include "procedures/headroom.h"

namespace time_series {

namespace {

// Adds the comparisons of sorting values[from, to) to `count` and gives the
// run's largest value. A merge stops when one side runs out: the left one
// (its largest item a goes out once no right item is below a) leaves the
// right items >= a; otherwise the right one leaves the left items above its
// largest. Every other item cost one comparison.
double count_run(std::span<const double> values, std::size_t from, std::size_t to, std::uint64_t& count) {
  if (to - from < 2) return values[from];
  if (to - from == 2) {
    count += 1;
    return values[from + 1] < values[from] ? values[from] : values[from + 1];
  }
  const std::size_t mid = from + (to - from) / 2;
  const double left_max = count_run(values, from, mid, count);
  const double right_max = count_run(values, mid, to, count);
  std::size_t left_over = 0;
  if (!(right_max < left_max)) {
    for (std::size_t i = mid; i < to; ++i) left_over += !(values[i] < left_max);
  } else {
    for (std::size_t i = from; i < mid; ++i) left_over += right_max < values[i];
  }
  count += (to - from) - left_over;
  return right_max < left_max ? left_max : right_max;
}

// The zero the stable sort puts at `rank` when a zero stands there: the zeros
// follow the negative values, in their own order.
double zero_at(std::span<const double> values, std::size_t negatives, std::size_t rank) {
  std::size_t seen = 0;
  for (const double v : values) {
    if (v != 0.0) continue;
    if (negatives + seen == rank) return v;
    ++seen;
  }
  return 0.0;  // no zero stands at `rank`
}

}  // namespace

std::uint64_t merge_sort_comparisons(std::span<const double> values) {
  std::uint64_t count = 0;
  if (!values.empty()) count_run(values, 0, values.size(), count);
  return count;
}

std::expected<double, nuvo::PyError> series_median(std::span<double> values) {
  const std::size_t m = values.size();
  const std::size_t middle = m / 2;
  const bool even = m % 2 == 0;
  // The sort's comparisons, then m // 2 - 1, the pair's sum and its half.
  NUVO_CHECK(charge_steps(merge_sort_comparisons(values) + (even ? 3 : 0)));
  // Which zero would stand at a middle place is read before the values move.
  const auto negatives = static_cast<std::size_t>(std::count_if(values.begin(), values.end(), [](double v) { return v < 0.0; }));
  const double zero_above = zero_at(values, negatives, middle);
  const double zero_below = even ? zero_at(values, negatives, middle - 1) : 0.0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  double above = values[middle];
  if (above == 0.0) above = zero_above;
  if (!even) return above;
  double below = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  if (below == 0.0) below = zero_below;
  const auto midpoint = [](double a, double b) { return (a + b) / 2.0; };
  const double mean = midpoint(below, above);
  // Two values near the float range's top: their sum needs the room.
  if (std::isinf(mean) && std::isfinite(below) && std::isfinite(above))
    return with_headroom<1>(midpoint, below, above);
  return mean;
}

}  // namespace time_series
