/*
 * Rank-based trend analysis of a series, using comparisons and medians rather than a least-squares
 * fit. mann_kendall_test counts rising against falling pairs, corrects the variance for ties and
 * turns the score into a two-sided p-value. sens_slope takes the median of all pairwise slopes and
 * places a line with that slope through the middle of the series. Its medians come from
 * series_median, which sorts a copy with the merge sort here. Both procedures compare all pairs,
 * so their work grows with the square of the length.
 */
#include "procedures/smoothing/mann_kendall.h"

#include <span>
#include <vector>

#include "procedures/checks.h"
#include "procedures/body_support.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

// Sorts items[from, to) stably by the runtime's `<` (each comparison a
// counted step), a top-down merge sort through `scratch`.
std::expected<void, PyError> merge_sort(std::vector<PyValue>& items, std::vector<PyValue>& scratch,
                                        std::size_t from, std::size_t to) {
  // Ranges of zero or one item are already sorted, which ends the recursion and covers an empty
  // list.
  if (to - from < 2) return {};
  const std::size_t mid = from + (to - from) / 2;
  NUVO_CHECK(merge_sort(items, scratch, from, mid));
  NUVO_CHECK(merge_sort(items, scratch, mid, to));
  std::size_t left = from;
  std::size_t right = mid;
  std::size_t out = from;
  while (left < mid && right < to) {
    // A right item goes first only when strictly smaller: equal items keep their order.
    NUVO_TRY(right_first, py_lt(items[right], items[left]));
    // Items are copied into scratch, leaving the range intact until the merge is complete. A
    // failed comparison returns early from the loop, before anything is written back for this
    // range.
    scratch[out++] = right_first ? items[right++] : items[left++];
  }
  while (left < mid) scratch[out++] = items[left++];
  while (right < to) scratch[out++] = items[right++];
  for (std::size_t i = from; i < to; ++i) items[i] = std::move(scratch[i]);
  return {};
}

PyResult stable_sorted(const PyValue& values) {
  std::vector<PyValue> items = seq_items(values);
  // scratch matches items in size because merge_sort uses the same indices in both.
  std::vector<PyValue> scratch(items.size());
  NUVO_CHECK(merge_sort(items, scratch, 0, items.size()));
  return make_list(std::move(items));
}

// sign(x_j - x_i) summed over all pairs i < j, as the exact int
// sum of (x_i < x_j) - (x_j < x_i).
PyResult pair_sign_sum(const PyValue& x, std::int64_t n) {
  PyValue s = make_int(0);
  for (std::int64_t i = 0; i < n; ++i) {
    NUVO_TRY(xi, py_getitem(x, make_int(i)));
    for (std::int64_t j = i + 1; j < n; ++j) {
      NUVO_TRY(xj, py_getitem(x, make_int(j)));
      NUVO_TRY(rises, py_lt(xi, xj));
      NUVO_TRY(falls, py_lt(xj, xi));
      // Equal values give False - False = 0, so a tie adds nothing. For [1, 3, 2] the pairs give 1
      // + 1 - 1 = 1.
      NUVO_TRY(sign, py_sub(make_bool(rises), make_bool(falls)));
      NUVO_TRY(total, py_add(s, sign));
      s = std::move(total);
    }
  }
  return s;
}

// t (t - 1) (2t + 5), the variance term of n values or of a tie group of t.
PyResult variance_term(const PyValue& t) {
  // A value that occurs once gives 1 * 0 * 7 = 0, so untied values need no special case. A tied
  // pair gives 2 * 1 * 9 = 18.
  NUVO_TRY(t_less, py_sub(t, make_int(1)));
  NUVO_TRY(pairs, py_mul(t, t_less));
  NUVO_TRY(twice, py_mul(make_int(2), t));
  NUVO_TRY(spread, py_add(twice, make_int(5)));
  return py_mul(pairs, spread);
}

// The sum of the variance terms of the tie groups: values count together only
// when they are equal as numbers.
PyResult tie_correction(const PyValue& x) {
  PyValue count = make_dict({});
  for (const PyValue& v : seq_items(x)) {
    const PyValue get_args[] = {v, make_int(0)};
    // The default of 0 lets the first sight of a value start its count.
    NUVO_TRY(seen, call_method(count, "get", get_args));
    NUVO_TRY(seen_now, py_add(seen, make_int(1)));
    NUVO_CHECK(py_setitem(count, v, std::move(seen_now)));
  }
  NUVO_TRY(groups, call_method(count, "values", {}));
  PyValue ties = make_int(0);
  for (const PyValue& t : seq_items(groups)) {
    NUVO_TRY(term, variance_term(t));
    NUVO_TRY(total, py_add(ties, term));
    ties = std::move(total);
  }
  return ties;
}

// numerator / sqrt(var_s).
PyResult over_root(PyResult numerator, const PyValue& var_s) {
  // The numerator arrives as a result that may hold an error, so the callers can pass a py_sub or
  // py_add directly and its failure is returned here, before the root is taken.
  NUVO_TRY(corrected, std::move(numerator));
  NUVO_TRY(root, math_call("sqrt", var_s));
  return py_truediv(corrected, root);
}

// (S - sign S) / sqrt(var_s), 0.0 for S = 0.
PyResult continuity_z(const PyValue& s, const PyValue& var_s) {
  // The score moves one unit towards zero before scaling: 6 becomes 5 and -6 becomes -5. This
  // lowers the size of z for a discrete score.
  NUVO_TRY(rising, py_lt(make_int(0), s));
  if (rising) return over_root(py_sub(s, make_int(1)), var_s);
  NUVO_TRY(falling, py_lt(s, make_int(0)));
  if (falling) return over_root(py_add(s, make_int(1)), var_s);
  return make_float(0.0);
}

}  // namespace

// For an odd count this is the middle item, for an even count the mean of the two middle ones: [5,
// 1, 4, 2] sorts to [1, 2, 4, 5] and gives (2 + 4) / 2.0 = 3.0. The list must not be empty, since
// there is then no item to fetch.
PyResult series_median(const PyValue& values) {
  NUVO_TRY(c, stable_sorted(values));
  NUVO_TRY(m, py_len(c));
  NUVO_TRY(middle, py_floordiv(m, make_int(2)));
  NUVO_TRY(parity, py_mod(m, make_int(2)));
  if (truthy(parity)) return py_getitem(c, middle);
  NUVO_TRY(below_at, py_sub(middle, make_int(1)));
  NUVO_TRY(below, py_getitem(c, below_at));
  NUVO_TRY(above, py_getitem(c, middle));
  NUVO_TRY(pair_sum, py_add(below, above));
  return py_truediv(pair_sum, make_float(2.0));
}

PyResult mann_kendall_test(PyValue x) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  x = std::move(series);
  NUVO_CHECK(check_min_length(x, make_int(4), name));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(length, to_index(n));
  NUVO_TRY(s, pair_sign_sum(x, length));
  NUVO_TRY(ties, tie_correction(x));
  NUVO_TRY(all_pairs, variance_term(n));
  // Four distinct values give 4 * 3 * 13 = 156 with no ties, so var_s is 156 / 18. Four equal
  // values form one tie group of 156, leaving zero.
  NUVO_TRY(untied, py_sub(all_pairs, ties));
  NUVO_TRY(var_s, py_truediv(untied, make_int(18)));
  NUVO_TRY(degenerate, py_le(var_s, make_int(0)));
  // Stopping here keeps a zero variance from becoming the divisor in over_root.
  if (degenerate) return refuse("the series must not be constant");
  NUVO_TRY(z, continuity_z(s, var_s));
  NUVO_TRY(size, py_abs(z));
  NUVO_TRY(root2, math_call("sqrt", make_int(2)));
  // erfc(|z| / sqrt(2)) is the probability of a standard normal value at least as far from zero as
  // z, on either side.
  NUVO_TRY(scaled, py_truediv(size, root2));
  NUVO_TRY(tail, math_call("erfc", scaled));
  NUVO_TRY(p_value, round12(tail));
  return outputs({{"s", s}, {"var_s", var_s}, {"z", z}, {"p_value", p_value}});
}

PyResult sens_slope(PyValue x) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  x = std::move(series);
  NUVO_CHECK(check_min_length(x, make_int(3), name));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(length, to_index(n));
  PyValue slopes = make_list({});
  for (std::int64_t i = 0; i < length; ++i) {
    const PyValue at_i = make_int(i);
    NUVO_TRY(xi, py_getitem(x, at_i));
    for (std::int64_t j = i + 1; j < length; ++j) {
      const PyValue at_j = make_int(j);
      NUVO_TRY(xj, py_getitem(x, at_j));
      NUVO_TRY(rise, py_sub(xj, xi));
      // j starts above i, so the run is at least 1 and the division cannot hit zero.
      NUVO_TRY(run, py_sub(at_j, at_i));
      NUVO_TRY(pair_slope, py_truediv(rise, run));
      NUVO_CHECK(call_method(slopes, "append", {&pair_slope, 1}));
    }
  }
  NUVO_TRY(slope, series_median(slopes));
  NUVO_TRY(centre, series_median(x));
  // The line passes through the median of x at the mean time (n + 1) / 2, with times counted from
  // 1. For [1, 3, 5] the slope is 2 and the intercept 3 - 2 * 4 / 2 = -1, so t = 1 gives back 1.
  NUVO_TRY(times, py_add(n, make_int(1)));
  NUVO_TRY(spread, py_mul(slope, times));
  NUVO_TRY(offset, py_truediv(spread, make_int(2)));
  NUVO_TRY(intercept, py_sub(centre, offset));
  return outputs({{"slope", slope}, {"intercept", intercept}});
}

}  // namespace time_series
