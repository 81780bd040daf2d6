#include "procedures/change_points/penalised.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/change_points/cost_bounds.h"
#include "procedures/change_points/first_least.h"
#include "procedures/change_points/segments.h"
#include "procedures/checks.h"
#include "procedures/memory_bound.h"
#include "py/arith.h"
#include "py/budget.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/methods.h"

namespace time_series {

using namespace nuvo;

namespace {

// The starts of the optimum's segments after the first, read back from the
// end through `last` and put in increasing order.
PyResult backtrack(const PyValue& last, const PyValue& n) {
  PyValue changes = make_list({});
  PyValue t = n;
  while (true) {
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

// The least penalised costs F[t] of x[0:t], each as a range until a later
// comparison needs it exactly: F[t] = (F[s] + cost(x[s:t])) + pen for the
// start s of its last segment. With one start alone reaching the least,
// most rows never need their exact cost.
class PenalisedCosts {
 public:
  PenalisedCosts(const std::vector<double>& x, double pen)
      : x_(x), pen_(pen), low_(x.size() + 1, 0.0), high_(x.size() + 1, 0.0), start_(x.size() + 1, -1) {}

  // F[t] from the least start of its row and that start's total range.
  void set(std::int64_t t, const FirstLeastSearch::Least& least) {
    const auto at = static_cast<std::size_t>(t);
    low_[at] = least.cost.low;
    high_[at] = least.cost.high;
    start_[at] = least.cost.low == least.cost.high ? -1 : least.candidate;
  }

  CostRange range(std::int64_t t) const {
    return {low_[static_cast<std::size_t>(t)], high_[static_cast<std::size_t>(t)]};
  }

  // (F[s] + cost(x[s:t])) + pen, computed exactly.
  double total(std::int64_t s, std::int64_t t) {
    return (exact(s) + exact_segment_cost(std::span<const double>(x_).subspan(
                           static_cast<std::size_t>(s), static_cast<std::size_t>(t - s)))) +
           pen_;
  }

 private:
  // F[t] exactly: the chain of last segments back to an F known exactly,
  // then forward, each F kept once known.
  double exact(std::int64_t t) {
    std::vector<std::int64_t> chain;
    for (std::int64_t u = t; start_[static_cast<std::size_t>(u)] >= 0; u = start_[static_cast<std::size_t>(u)])
      chain.push_back(u);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const auto at = static_cast<std::size_t>(*it);
      const double f = total(start_[at], *it);
      low_[at] = high_[at] = f;
      start_[at] = -1;
    }
    return low_[static_cast<std::size_t>(t)];
  }

  const std::vector<double>& x_;
  double pen_;
  std::vector<double> low_, high_;  // F[t] lies in [low, high]
  std::vector<std::int64_t> start_;  // where F[t] is not yet exact, its last segment's start; else -1
};

// The optimal partitioning: F[t] and last[t] for every end t, each start s
// tried in increasing order as the runtime's loop would, with its work
// steps, on the doubles of a framed series; a start is computed exactly only
// when its cost range and another's both reach the least.
std::expected<void, PyError> partition(const std::vector<double>& x, double pen, const PyValue& last) {
  // The table F: one + and one * of the runtime.
  NUVO_CHECK(budget_steps(2));
  const auto n = static_cast<std::int64_t>(x.size());
  PenalisedCosts F(x, pen);
  // x[s:t] is the reversed series' x[n - t:n - s], of the same cost.
  const std::vector<double> reversed(x.rbegin(), x.rend());
  CostRanges costs;   // x[t - L:t] at L - 1
  CostRanges totals;  // start t - L at L - 1
  for (std::int64_t t = 1; t <= n; ++t) {
    // Per start: the segment's cost, two additions and a comparison (none
    // for the first start).
    const auto row = static_cast<std::uint64_t>(t);
    NUVO_CHECK(budget_steps(row * (row + 1) / 2 + 4 * row - 1));
    const auto from = static_cast<std::size_t>(n - t);
    prefix_cost_ranges(std::span<const double>(reversed).subspan(from), costs);
    totals.low.resize(costs.low.size());
    totals.high.resize(costs.low.size());
    for (std::size_t k = 0; k < costs.low.size(); ++k) {
      const CostRange base = F.range(t - static_cast<std::int64_t>(k) - 1);
      totals.low[k] = (base.low + costs.low[k]) + pen;
      totals.high[k] = (base.high + costs.high[k]) + pen;
    }
    FirstLeastSearch search;
    search.lower_ceiling(least(totals.high));
    for (std::int64_t s = 0; s < t; ++s) search.offer(s, totals.at(static_cast<std::size_t>(t - s - 1)));
    const FirstLeastSearch::Least best = search.resolve([&](std::int64_t s) { return F.total(s, t); });
    F.set(t, best);
    NUVO_CHECK(py_setitem(last, make_int(t), make_int(best.candidate)));
  }
  return {};
}

// The frame of the search and the penalty in its squared unit, exactly, or
// none. Where series_frame's unit would take the penalty below the normal
// range, a smaller unit serves while the largest deviation stays within
// 2^480 (the costs' domain, cost_bounds.h); a penalty past the range stands above every
// segmentation's cost (at most 2^24 values within 4 of 0), as 2^1000 does:
// both leave the one segment.
struct PenalisedFrame {
  SeriesFrame frame;
  double penalty;
};

std::optional<PenalisedFrame> penalised_frame(const std::vector<double>& x, double penalty) {
  const SeriesFrame frame = series_frame(x);
  if (std::isinf(unit_into(penalty, frame, 2))) return PenalisedFrame{frame, 0x1p1000};
  if (const std::optional<double> scaled = exactly_into_frame(penalty, frame, 2)) return PenalisedFrame{frame, *scaled};
  // The largest deviation lies below 2^(exponent + 2).
  const SeriesFrame finer = frame_keeping_normal(frame, penalty, 2);
  if (finer.exponent < frame.exponent - 478) return std::nullopt;
  return PenalisedFrame{finer, moved_into(penalty, finer, 2)};
}

}  // namespace

PyResult penalised_change_points(PyValue x, PyValue penalty) {
  NUVO_ASSIGN(x, check_series(x, 2));
  NUVO_TRY(pen, check_positive(penalty, make_str("the penalty")));
  NUVO_TRY(n, py_len(x));
  const std::optional<PenalisedFrame> in_frame = penalised_frame(float_items(x), pen.as_float());
  if (!in_frame)
    return refuse("the penalty is too small beside the squared deviations of the series for this computation in "
                  "double precision: raise the penalty");
  const FramedSeries framed = framed_series(x, in_frame->frame);
  // last[t]: where the last segment of the best partition of x[0:t] starts,
  // [0] * (n + 1) to begin with.
  NUVO_TRY(size, py_add(n, make_int(1)));
  NUVO_TRY(last, py_mul(make_list({make_int(0)}), size));
  NUVO_CHECK(partition(framed.values, in_frame->penalty, last));
  NUVO_TRY(changes, backtrack(last, n));
  NUVO_TRY(cost, segmentation_cost(framed.list, changes, n));
  NUVO_TRY(count, py_len(changes));
  const PyValue cost_in_unit = make_float(unit_back(cost.as_float(), framed.frame, 2));
  return in_double_range(outputs({{"n_changes", count}, {"change_indices", changes}, {"cost", cost_in_unit}}),
                         too_large_to_compute("the series"));
}

}  // namespace time_series
