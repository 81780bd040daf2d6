/*
 * Finds the one or two cuts that give the least total of the segments' costs, by trying every
 * admissible position. The input check guarantees at least one candidate, and each search then
 * keeps the cheapest seen so far, so the earliest wins a tie. The single-cut search costs slices
 * directly, while the two-cut search calls a cost function built once from the series. Segment
 * means are computed only for the winning cuts.
 */
#include "procedures/change_point/split_search.h"

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "procedures/body_support.h"
#include "procedures/change_point/pair_cost.h"
#include "procedures/change_point/segments.h"
#include "procedures/checks.h"
#include "procedures/segment_costs.h"
#include "py/arith.h"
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
  // No upper limit is set here, because the length test below rejects a size that is too large.
  NUVO_TRY(size, check_whole(min_size, make_str("the minimum segment length"), make_int(1), make_none()));
  NUVO_TRY(n, py_len(series));
  NUVO_TRY(needed, py_mul(make_int(segments), size));
  NUVO_TRY(short_series, py_lt(n, needed));
  // Past this point the size is at most n / segments, so the loop bounds derived from it stay
  // within the series length.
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

}  // namespace

PyResult change_point_mean_shift(PyValue x, PyValue min_size) {
  NUVO_TRY(in, split_inputs(x, min_size, 2, "the series is too short for two segments of the minimum length"));
  const PyValue start = make_int(0);
  NUVO_TRY(from, to_index(in.min_size));
  // With n = 10 and a minimum of 2, k runs from 2 to 8, leaving at least two values on either
  // side.
  NUVO_TRY(to, split_stop(in.n, in.min_size));
  PyValue best_k;
  PyValue best_cost;  // None until the first split is costed
  for (std::int64_t k = from; k < to; ++k) {
    const PyValue at = make_int(k);
    NUVO_TRY(before, slice_cost(in.x, start, at));
    // Both sides are costed from their own values for every k, so the work grows with the square
    // of the series length.
    NUVO_TRY(after, slice_cost(in.x, at, in.n));
    NUVO_TRY(c, py_add(before, after));
    NUVO_TRY(better, improves(c, best_cost));
    if (better) {
      best_k = at;
      best_cost = std::move(c);
    }
  }
  // best_k is set by now: n is at least twice the minimum, so the loop ran, and improves accepts
  // the first cost unconditionally.
  NUVO_TRY(mean_before, slice_mean(in.x, start, best_k));
  NUVO_TRY(mean_after, slice_mean(in.x, best_k, in.n));
  NUVO_TRY(total, segment_sse(in.x));
  // The reduction is measured against the cost of the whole series left as one segment.
  NUVO_TRY(reduction, py_sub(total, best_cost));
  return outputs({{"change_index", best_k},
                  {"mean_before", mean_before},
                  {"mean_after", mean_after},
                  {"cost", best_cost},
                  {"reduction", reduction}});
}

PyResult two_change_points(PyValue x, PyValue min_size) {
  NUVO_TRY(in, split_inputs(x, min_size, 3, "the series is too short for three segments of the minimum length"));
  const PyValue cost_of = split_pair_cost(in.x);
  const PyValue start = make_int(0);
  NUVO_TRY(from, to_index(in.min_size));
  NUVO_TRY(two_sizes, py_mul(make_int(2), in.min_size));
  // Room is kept for two more segments after i: with n = 10 and a minimum of 2, i runs from 2 to
  // 6. For i = 2, j runs from 4 to 8, and for i = 6 only j = 8 is left.
  NUVO_TRY(to, split_stop(in.n, two_sizes));
  PyValue best_i, best_j;
  PyValue best_cost;  // None until the first pair is costed
  for (std::int64_t i = from; i < to; ++i) {
    const PyValue first_end = make_int(i);
    NUVO_TRY(second_from, py_add(first_end, in.min_size));
    NUVO_TRY(j_from, to_index(second_from));
    NUVO_TRY(j_to, split_stop(in.n, in.min_size));
    for (std::int64_t j = j_from; j < j_to; ++j) {
      const PyValue second_end = make_int(j);
      const std::array<PyValue, 2> first{start, first_end};
      const std::array<PyValue, 2> second{first_end, second_end};
      const std::array<PyValue, 2> third{second_end, in.n};
      NUVO_TRY(c1, call_value(cost_of, first));
      NUVO_TRY(c2, call_value(cost_of, second));
      // The costs are added left to right, and another order could round differently, changing the
      // reported cost or which pair wins a near tie.
      NUVO_TRY(c12, py_add(c1, c2));
      NUVO_TRY(c3, call_value(cost_of, third));
      NUVO_TRY(c, py_add(c12, c3));
      NUVO_TRY(better, improves(c, best_cost));
      if (better) {
        // Both cuts and their cost are replaced together, so they describe the same pair; equal
        // totals keep the smaller i, then the smaller j.
        best_i = first_end;
        best_j = second_end;
        best_cost = std::move(c);
      }
    }
  }
  NUVO_TRY(m1, slice_mean(in.x, start, best_i));
  NUVO_TRY(m2, slice_mean(in.x, best_i, best_j));
  NUVO_TRY(m3, slice_mean(in.x, best_j, in.n));
  return outputs({{"change_1", best_i},
                  {"change_2", best_j},
                  {"means", make_list({m1, m2, m3})},
                  {"cost", best_cost}});
}

}  // namespace time_series
