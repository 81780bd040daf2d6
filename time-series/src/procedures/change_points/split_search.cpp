#include "procedures/change_points/split_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/change_points/cost_bounds.h"
#include "procedures/change_points/first_least.h"
#include "procedures/change_points/segments.h"
#include "procedures/checks.h"
#include "procedures/memory_bound.h"
#include "procedures/segment_costs.h"
#include "py/arith.h"
#include "py/budget.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

namespace {

struct SplitInputs {
  PyValue x;         // a new list of floats
  PyValue min_size;  // an int, at least 1
  PyValue n;         // len(x), at least segments * min_size
};

// The series and the minimum segment length checked, and the series long
// enough for `segments` segments of that length.
std::expected<SplitInputs, PyError> split_inputs(const PyValue& x, const PyValue& min_size,
                                                 std::int64_t segments, std::string too_short) {
  NUVO_TRY(series, check_finite_list(x, make_str("the series")));
  NUVO_TRY(size, check_whole(min_size, make_str("the minimum segment length"), make_int(1), make_none()));
  NUVO_TRY(n, py_len(series));
  NUVO_TRY(needed, py_mul(make_int(segments), size));
  NUVO_TRY(short_series, py_lt(n, needed));
  if (short_series) return refuse(std::move(too_short));
  return SplitInputs{std::move(series), std::move(size), std::move(n)};
}

// The int one past the last admissible end of a segment that leaves room
// for `rest` (a runtime int) values after it: n - rest + 1.
std::expected<std::int64_t, PyError> split_stop(const PyValue& n, const PyValue& rest) {
  NUVO_TRY(last, py_sub(n, rest));
  NUVO_TRY(stop, py_add(last, make_int(1)));
  return to_index(stop);
}

// The work steps of segment_cost on a slice of `length` values: the mean's
// division and one subtraction per value.
std::uint64_t cost_steps(std::int64_t length) { return static_cast<std::uint64_t>(length) + 1; }

// The sum of cost_steps(length) over length = shortest, ..., longest (none
// when longest < shortest), as a loop over the lengths would add it up.
std::uint64_t cost_steps_of_lengths(std::int64_t shortest, std::int64_t longest) {
  if (longest < shortest) return 0;
  const auto count = static_cast<std::uint64_t>(longest - shortest + 1);
  const auto ends = static_cast<std::uint64_t>(shortest + longest);
  // (shortest + longest) * count is even: one of the two factors is.
  return ends * count / 2 + count;
}

std::span<const double> part(const std::vector<double>& x, std::int64_t a, std::int64_t b) {
  return std::span<const double>(x).subspan(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
}

// The segments of a series as the searches cost them: x[0:k] and x[k:n]
// through one sweep each, x[a:b] for a fixed a through a sweep from a.
class SegmentRanges {
 public:
  explicit SegmentRanges(const std::vector<double>& x) : x_(x), n_(static_cast<std::int64_t>(x.size())) {
    narrow_prefix_cost_ranges(x, heads_);
    narrow_suffix_cost_ranges(x, tails_);
  }
  // x[0:k] and x[k:n] for 0 < k < n.
  CostRange head(std::int64_t k) const { return heads_.at(static_cast<std::size_t>(k - 1)); }
  CostRange tail(std::int64_t k) const { return tails_.at(static_cast<std::size_t>(k)); }

  // The ranges of (x[0:a] + x[a:b]) + x[b:n] for b = a + min_size, ...,
  // n - min_size, in that order.
  const CostRanges& pair_row(std::int64_t a, std::int64_t min_size) {
    const auto first = static_cast<std::size_t>(min_size - 1);
    const auto third = static_cast<std::size_t>(a + min_size);
    prefix_cost_ranges(part(x_, a, n_ - min_size), middles_);
    const std::size_t count = middles_.low.size() - first;
    totals_.low.resize(count);
    totals_.high.resize(count);
    const CostRange head_range = head(a);
    for (std::size_t k = 0; k < count; ++k) {
      totals_.low[k] = (head_range.low + middles_.low[first + k]) + tails_.low[third + k];
      totals_.high[k] = (head_range.high + middles_.high[first + k]) + tails_.high[third + k];
    }
    return totals_;
  }

 private:
  const std::vector<double>& x_;
  std::int64_t n_;
  CostRanges heads_;   // by length
  CostRanges tails_;   // by start
  CostRanges middles_; // of the current row, by length
  CostRanges totals_;  // of the current row's pairs
};

struct Split {
  PyValue k;
  PyValue cost;
};

// The first k in [from, to) of least segment_cost(x[0:k]) + segment_cost(x[k:n])
// for the doubles of a framed series.
std::expected<Split, PyError> best_split(const std::vector<double>& x, std::int64_t from, std::int64_t to) {
  const auto n = static_cast<std::int64_t>(x.size());
  // Per split: both costs, the addition and the comparison (none for the first).
  NUVO_CHECK(budget_steps(static_cast<std::uint64_t>(to - from) * (cost_steps(n) + 3) - 1));
  FirstLeastSearch search;
  {
    const SegmentRanges segments(x);
    for (std::int64_t k = from; k < to; ++k) search.offer(k, add_ranges(segments.head(k), segments.tail(k)));
  }
  NUVO_CHECK(check_exact_work("the number of splits of nearly equal least cost", search.undecided(), n));
  const auto exact = [&](std::int64_t at) {
    return exact_segment_cost(part(x, 0, at)) + exact_segment_cost(part(x, at, n));
  };
  const FirstLeastSearch::Least least = search.resolve(exact);
  return Split{make_int(least.candidate), make_float(exact_cost_of(least, exact))};
}

struct PairSplit {
  PyValue i;
  PyValue j;
  PyValue cost;
};

// The exact costs of the segments of the pair search, each computed once.
class SegmentCostMemo {
 public:
  explicit SegmentCostMemo(const std::vector<double>& x) : x_(x) {}
  double cost(std::int64_t a, std::int64_t b) {
    const std::int64_t key = a * (static_cast<std::int64_t>(x_.size()) + 1) + b;
    if (const auto found = costs_.find(key); found != costs_.end()) return found->second;
    const double c = exact_segment_cost(part(x_, a, b));
    costs_.emplace(key, c);
    return c;
  }

 private:
  const std::vector<double>& x_;
  std::unordered_map<std::int64_t, double> costs_;
};

// The first pair (i, j) in row order of least cost, computed on the series'
// doubles: i from min_size up to `to` (excluded), j from i + min_size to
// n - min_size.
std::expected<PairSplit, PyError> best_pair(const std::vector<double>& x, std::int64_t min_size, std::int64_t to) {
  const auto n = static_cast<std::int64_t>(x.size());
  const std::int64_t from = min_size;
  const std::int64_t last_end = n - min_size;
  SegmentRanges segments(x);
  FirstLeastSearch search;
  for (std::int64_t i = from; i < to; ++i) {
    // The row's three runtime steps, the first segment's cost, and per pair
    // the middle cost, two additions and a comparison; the first row also
    // computes every third segment, and the very first pair compares nothing.
    // The pairs of row i have middles of min_size to last_end - i values and,
    // in the first row, third segments of min_size to n - i - min_size.
    const auto pairs = static_cast<std::uint64_t>(last_end - i - min_size + 1);
    std::uint64_t steps = 3 + cost_steps(i) + cost_steps_of_lengths(min_size, last_end - i) + 3 * pairs;
    if (i == from) steps += cost_steps_of_lengths(min_size, n - i - min_size) - 1;
    NUVO_CHECK(budget_steps(steps));
    const CostRanges& totals = segments.pair_row(i, min_size);
    search.lower_ceiling(least(totals.high));
    const std::int64_t first_pair = i * (n + 1) + i + min_size;
    for (std::size_t k = 0; k < totals.low.size(); ++k)
      search.offer(first_pair + static_cast<std::int64_t>(k), totals.at(k));
  }
  SegmentCostMemo memo(x);
  const auto exact = [&](std::int64_t at) {
    const std::int64_t i = at / (n + 1), j = at % (n + 1);
    return (memo.cost(0, i) + memo.cost(i, j)) + memo.cost(j, n);
  };
  const FirstLeastSearch::Least least = search.resolve(exact);
  const std::int64_t pair = least.candidate;
  return PairSplit{make_int(pair / (n + 1)), make_int(pair % (n + 1)), make_float(exact_cost_of(least, exact))};
}

}  // namespace

PyResult change_point_mean_shift(PyValue x, PyValue min_size) {
  NUVO_TRY(in, split_inputs(x, min_size, 2, "the series is too short for two segments of the minimum length"));
  const PyValue start = make_int(0);
  NUVO_TRY(from, to_index(in.min_size));
  NUVO_TRY(to, split_stop(in.n, in.min_size));
  // The costs' domain ends at 2^24 values (cost_bounds.h); near ties that
  // would take minutes to order are refused once the ranges show them.
  NUVO_CHECK(check_time_bound("the series", in.n.as_int(), std::int64_t{1} << 24));
  const FramedSeries series = framed_series(in.x);
  // The whole series' sum of squares is the cost plus the reduction: past
  // four times the float range, the reduction or the cost is past it
  // whichever split is best, and no search needs to run to say so.
  NUVO_TRY(total, segment_sse(series.list));
  if (std::isinf(unit_back(total.as_float() / 4.0, series.frame, 2)))
    return refuse(too_large_to_compute("the series"));
  NUVO_TRY(best, best_split(series.values, from, to));
  NUVO_TRY(mean_before, slice_mean(in.x, start, best.k));
  NUVO_TRY(mean_after, slice_mean(in.x, best.k, in.n));
  NUVO_TRY(reduction, py_sub(total, best.cost));
  return in_double_range(outputs({{"change_index", best.k},
                                  {"mean_before", mean_before},
                                  {"mean_after", mean_after},
                                  {"cost", make_float(unit_back(best.cost.as_float(), series.frame, 2))},
                                  {"reduction", make_float(unit_back(reduction.as_float(), series.frame, 2))}}),
                         too_large_to_compute("the series"));
}

PyResult two_change_points(PyValue x, PyValue min_size) {
  NUVO_TRY(in, split_inputs(x, min_size, 3, "the series is too short for three segments of the minimum length"));
  const PyValue start = make_int(0);
  NUVO_TRY(from, to_index(in.min_size));
  NUVO_TRY(two_sizes, py_mul(make_int(2), in.min_size));
  NUVO_TRY(to, split_stop(in.n, two_sizes));
  const FramedSeries series = framed_series(in.x);
  NUVO_TRY(best, best_pair(series.values, from, to));
  NUVO_TRY(m1, slice_mean(in.x, start, best.i));
  NUVO_TRY(m2, slice_mean(in.x, best.i, best.j));
  NUVO_TRY(m3, slice_mean(in.x, best.j, in.n));
  return in_double_range(outputs({{"change_1", best.i},
                                  {"change_2", best.j},
                                  {"means", make_list({m1, m2, m3})},
                                  {"cost", make_float(unit_back(best.cost.as_float(), series.frame, 2))}}),
                         too_large_to_compute("the series"));
}

}  // namespace time_series
