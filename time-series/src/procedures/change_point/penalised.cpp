/*
 * Splits a series into segments so that the segment costs plus one penalty per segment are least,
 * by dynamic programming over prefixes. The main function fills two tables from the shortest
 * prefix to the longest, which the recurrence needs because each entry builds on shorter ones. The
 * split is then read back from the end, and its cost is summed afresh from the segments. The
 * search costs n * (n + 1) / 2 slices.
 */
#include "procedures/change_point/penalised.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/change_point/segments.h"
#include "procedures/checks.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/methods.h"

namespace time_series {

using namespace nuvo;

namespace {

// [fill] * (n + 1).
PyResult filled_table(const PyValue& fill, const PyValue& n) {
  // The extra entry lets a prefix length from 0 to n serve directly as the index.
  NUVO_TRY(size, py_add(n, make_int(1)));
  return py_mul(make_list({fill}), size);
}

// The starts of the optimum's segments after the first, read back from the
// end through `last` and put in increasing order.
PyResult backtrack(const PyValue& last, const PyValue& n) {
  PyValue changes = make_list({});
  PyValue t = n;
  while (true) {
    // A start of 0 means the first segment is reached, and it is not a change. The walk ends
    // because each stored start is below its t. With n = 6, last[6] = 4, last[4] = 2 and last[2] =
    // 0, it collects 4, 2 and reverses them to 2, 4.
    NUVO_TRY(start, py_getitem(last, t));
    NUVO_TRY(inside, py_lt(make_int(0), start));
    if (!inside) break;
    NUVO_CHECK(call_method(changes, "append", {&start, 1}));
    t = std::move(start);
  }
  NUVO_CHECK(call_method(changes, "reverse", {}));
  return changes;
}

// The exact sum of the costs of the segments between consecutive bounds.
PyResult segmentation_cost(const PyValue& x, const PyValue& changes, const PyValue& n) {
  // Changes 2, 4 with n = 6 give bounds 0, 2, 4, 6 and the pairs (0, 2), (2, 4), (4, 6); without
  // changes the one pair is (0, n).
  NUVO_TRY(head, py_add(make_list({make_int(0)}), changes));
  NUVO_TRY(bounds, py_add(head, make_list({n})));
  NUVO_TRY(ends, py_slice(bounds, 1, std::nullopt));
  NUVO_TRY(pairs, py_zip(bounds, ends));
  PyValue costs = make_list({});
  for (const PyValue& pair : seq_items(pairs)) {
    const std::vector<PyValue>& ab = seq_items(pair);
    NUVO_TRY(cost, slice_cost(x, ab[0], ab[1]));
    NUVO_CHECK(call_method(costs, "append", {&cost, 1}));
  }
  return py_fsum(costs);
}

}  // namespace

PyResult penalised_change_points(PyValue x, PyValue penalty) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  x = std::move(series);
  NUVO_CHECK(check_min_length(x, make_int(2), name));
  NUVO_TRY(pen, check_positive(penalty, make_str("the penalty")));
  NUVO_TRY(n, py_len(x));
  // F[t]: the least penalised cost of x[0:t]; last[t]: where its last segment starts.
  NUVO_TRY(F, filled_table(make_float(0.0), n));
  NUVO_TRY(last, filled_table(make_int(0), n));
  const std::int64_t length = n.as_int();
  for (std::int64_t t = 1; t <= length; ++t) {
    const PyValue end = make_int(t);
    PyValue best_cost;  // None until the first start is costed
    PyValue best_start;
    for (std::int64_t s = 0; s < t; ++s) {
      const PyValue start = make_int(s);
      PyValue base = make_float(0.0);
      if (s != 0) {
        NUVO_TRY(before, py_getitem(F, start));
        base = std::move(before);
      }
      NUVO_TRY(segment, slice_cost(x, start, end));
      NUVO_TRY(unpenalised, py_add(base, segment));
      // The first segment pays the penalty too, so k changes carry k + 1 penalties; that constant
      // extra does not alter which split is best.
      NUVO_TRY(c, py_add(unpenalised, pen));
      NUVO_TRY(better, improves(c, best_cost));
      if (better) {
        best_cost = std::move(c);
        best_start = start;
      }
    }
    // Stored only once all starts below t are tried, since longer prefixes take this entry as
    // their base.
    NUVO_CHECK(py_setitem(F, end, std::move(best_cost)));
    NUVO_CHECK(py_setitem(last, end, std::move(best_start)));
  }
  NUVO_TRY(changes, backtrack(last, n));
  // The reported cost leaves the penalties out, so it is not F[n], which with two changes also
  // holds three of them.
  NUVO_TRY(cost, segmentation_cost(x, changes, n));
  NUVO_TRY(count, py_len(changes));
  return outputs({{"n_changes", count}, {"change_indices", changes}, {"cost", cost}});
}

}  // namespace time_series
