#include "procedures/change_points/cusum.h"

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/change_points/segments.h"
#include "procedures/checks.h"
#include "procedures/series_frame.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"

namespace time_series {

using namespace nuvo;

namespace {

// max(0.0, v): 0.0 stays unless v is strictly greater.
PyResult floored(const PyValue& v) {
  const std::array<PyValue, 2> candidates{make_float(0.0), v};
  return py_min_max(candidates, true);
}

// Which statistics are above h at the first alarm.
PyResult alarm_side(const PyValue& h, const PyValue& c_plus, const PyValue& c_minus) {
  NUVO_TRY(upper, py_lt(h, c_plus));
  if (upper) {
    NUVO_TRY(lower, py_lt(h, c_minus));
    if (lower) return make_str("both");
  }
  NUVO_TRY(upper_alone, py_lt(h, c_plus));
  return make_str(upper_alone ? "upper" : "lower");
}

// The frame the statistics run in: that of the series and its target, where
// the sums keep their digits whatever the level or the unit, with the
// allowance and the interval in its unit; where either would not scale into
// it exactly, the level alone. The four inputs are moved into it.
SeriesFrame into_cusum_frame(PyValue& x, PyValue& target, PyValue& allowance, PyValue& interval) {
  // The series' values followed by the target, copied once.
  const std::span<const double> values = float_view(x);
  std::vector<double> carriers;
  carriers.reserve(values.size() + 1);
  carriers.assign(values.begin(), values.end());
  carriers.push_back(target.as_float());
  const Companion in_unit[] = {{allowance.as_float(), 1}, {interval.as_float(), 1}};
  const SeriesFrame frame = frame_taking(carriers, in_unit);
  if (frame.is_identity()) return frame;
  move_into_frame(carriers, frame);
  target = make_float(carriers.back());
  carriers.pop_back();
  x = float_list(carriers);
  allowance = make_float(moved_into(allowance.as_float(), frame, 1));
  interval = make_float(moved_into(interval.as_float(), frame, 1));
  return frame;
}

struct LargestSum {
  PyValue k;
  PyValue size;
  PyValue n;  // len(x)
};

// The first k in 1..n-1 of largest |S_k|, S_k the sum of the first k
// deviations of the list of floats x from its mean, that |S_k| and n.
std::expected<LargestSum, PyError> largest_cusum(const PyValue& x) {
  NUVO_TRY(mean, mean_in_range(x));
  NUVO_TRY(n, py_len(x));
  PyValue s = make_float(0.0);
  PyValue best_k;
  PyValue best_size;  // None until S_1 is formed
  for (std::int64_t k = 1; k < n.as_int(); ++k) {
    NUVO_TRY(value, py_getitem(x, make_int(k - 1)));
    NUVO_TRY(deviation, py_sub(value, mean));
    NUVO_TRY(sum, py_add(s, deviation));
    s = std::move(sum);
    NUVO_TRY(size, py_abs(s));
    bool further = best_size.is(Kind::None);
    if (!further) {
      NUVO_TRY(larger, py_lt(best_size, size));
      further = larger;
    }
    if (further) {
      best_k = make_int(k);
      best_size = std::move(size);
    }
  }
  return LargestSum{std::move(best_k), std::move(best_size), std::move(n)};
}

}  // namespace

PyResult tabular_cusum(PyValue x, PyValue mu0, PyValue k, PyValue h) {
  NUVO_ASSIGN(x, check_series(x, 1));
  NUVO_TRY(target, check_finite(mu0, make_str("the target")));
  NUVO_TRY(allowance, check_finite(k, make_str("the allowance k")));
  NUVO_TRY(interval, check_finite(h, make_str("the decision interval h")));
  NUVO_TRY(negative_k, py_lt(allowance, make_int(0)));
  bool refused = negative_k;
  if (!refused) {
    NUVO_TRY(no_interval, py_le(interval, make_int(0)));
    refused = no_interval;
  }
  if (refused) return refuse("the allowance k must be >= 0 and the decision interval h > 0");
  const SeriesFrame frame = into_cusum_frame(x, target, allowance, interval);
  PyValue c_plus = make_float(0.0);
  PyValue c_minus = make_float(0.0);
  PyValue alarm = make_int(0);
  PyValue side = make_str("none");
  std::int64_t t = 0;
  for (const PyValue& xt : seq_view(x)) {
    ++t;
    NUVO_TRY(up_sum, py_add(c_plus, xt));
    NUVO_TRY(up_gap, py_sub(up_sum, target));
    NUVO_TRY(up_excess, py_sub(up_gap, allowance));
    NUVO_TRY(next_plus, floored(up_excess));
    c_plus = std::move(next_plus);
    NUVO_TRY(down_sum, py_add(c_minus, target));
    NUVO_TRY(down_gap, py_sub(down_sum, allowance));
    NUVO_TRY(down_excess, py_sub(down_gap, xt));
    NUVO_TRY(next_minus, floored(down_excess));
    c_minus = std::move(next_minus);
    if (alarm.as_int() != 0) continue;  // only the first alarm is reported
    NUVO_TRY(above, py_lt(interval, c_plus));
    bool fired = above;
    if (!fired) {
      NUVO_TRY(below, py_lt(interval, c_minus));
      fired = below;
    }
    if (fired) {
      alarm = make_int(t);
      NUVO_TRY(which, alarm_side(interval, c_plus, c_minus));
      side = std::move(which);
    }
  }
  if (!frame.is_identity()) {
    c_plus = make_float(unit_back(c_plus.as_float(), frame));
    c_minus = make_float(unit_back(c_minus.as_float(), frame));
  }
  return in_double_range(outputs({{"c_plus", c_plus}, {"c_minus", c_minus}, {"alarm_index", alarm}, {"side", side}}),
                         too_large_to_compute("the series and the target mean mu0"));
}

PyResult cusum_change_point(PyValue x) {
  NUVO_ASSIGN(x, check_series(x, 3));
  // The sums run in the series' frame, where the deviations keep their
  // digits and stay finite; the largest goes back in the series' unit.
  const FramedSeries framed = framed_series(x);
  NUVO_TRY(best, largest_cusum(framed.list));
  const PyValue max_cusum = make_float(unit_back(best.size.as_float(), framed.frame));
  // A largest |S_k| past the float range is one that no double holds.
  NUVO_CHECK(check_in_double_range(max_cusum, too_large_to_compute("the series")));
  NUVO_TRY(before, slice(x, make_int(0), best.k));
  NUVO_TRY(after, slice(x, best.k, best.n));
  NUVO_TRY(mean_before, mean_in_range(before));
  NUVO_TRY(mean_after, mean_in_range(after));
  return outputs({{"change_index", best.k},
                  {"max_cusum", max_cusum},
                  {"mean_before", mean_before},
                  {"mean_after", mean_after}});
}

}  // namespace time_series
