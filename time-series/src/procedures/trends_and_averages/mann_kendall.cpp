#include "procedures/trends_and_averages/mann_kendall.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/headroom.h"
#include "procedures/large_array.h"
#include "procedures/memory_bound.h"
#include "procedures/trends_and_averages/stable_median.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

// The pairs i < j with x_j < x_i, counted while merge sorting x stably.
std::uint64_t count_falls(std::vector<double>& x, std::vector<double>& scratch, std::size_t from, std::size_t to) {
  if (to - from < 2) return 0;
  const std::size_t mid = from + (to - from) / 2;
  std::uint64_t falls = count_falls(x, scratch, from, mid) + count_falls(x, scratch, mid, to);
  std::size_t left = from;
  std::size_t right = mid;
  std::size_t out = from;
  while (left < mid && right < to) {
    if (x[right] < x[left]) {
      falls += mid - left;
      scratch[out++] = x[right++];
    } else {
      scratch[out++] = x[left++];
    }
  }
  while (left < mid) scratch[out++] = x[left++];
  while (right < to) scratch[out++] = x[right++];
  std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(from), scratch.begin() + static_cast<std::ptrdiff_t>(to),
            x.begin() + static_cast<std::ptrdiff_t>(from));
  return falls;
}

// The sizes of the groups of equal values of x, sorted.
std::vector<std::int64_t> tie_groups(std::span<const double> sorted) {
  std::vector<std::int64_t> sizes;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i + 1;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    sizes.push_back(static_cast<std::int64_t>(j - i));
    i = j;
  }
  return sizes;
}

struct PairCounts {
  std::int64_t s;                        // sum of sign(x_j - x_i) over i < j
  std::vector<std::int64_t> tie_groups;  // sizes of the groups of equal values
};

// S is the rising pairs less the falling ones; the rest of all pairs are tied.
PairCounts pair_counts(std::vector<double> x) {
  const auto n = static_cast<std::int64_t>(x.size());
  std::vector<double> scratch(x.size());
  const auto falls = static_cast<std::int64_t>(count_falls(x, scratch, 0, x.size()));
  std::vector<std::int64_t> groups = tie_groups(x);
  std::int64_t tied = 0;
  for (const std::int64_t t : groups) tied += t * (t - 1) / 2;
  const std::int64_t rises = n * (n - 1) / 2 - tied - falls;
  return {rises - falls, std::move(groups)};
}

// t (t - 1) (2t + 5), the variance term of n values or of a tie group of t.
PyResult variance_term(const PyValue& t) {
  NUVO_TRY(t_less, py_sub(t, make_int(1)));
  NUVO_TRY(pairs, py_mul(t, t_less));
  NUVO_TRY(twice, py_mul(make_int(2), t));
  NUVO_TRY(spread, py_add(twice, make_int(5)));
  return py_mul(pairs, spread);
}

// The sum of the variance terms of the tie groups (values count together
// only when they are equal as numbers), after one counted step per value
// for tallying the groups.
PyResult tie_correction(std::span<const std::int64_t> groups, std::int64_t n) {
  NUVO_CHECK(charge_steps(static_cast<std::uint64_t>(n)));
  PyValue ties = make_int(0);
  for (const std::int64_t t : groups) {
    NUVO_TRY(term, variance_term(make_int(t)));
    NUVO_TRY(total, py_add(ties, term));
    ties = std::move(total);
  }
  return ties;
}

// numerator / sqrt(var_s).
PyResult over_root(PyResult numerator, const PyValue& var_s) {
  NUVO_TRY(corrected, std::move(numerator));
  NUVO_TRY(root, math_call("sqrt", var_s));
  return py_truediv(corrected, root);
}

// (S - sign S) / sqrt(var_s), 0.0 for S = 0.
PyResult continuity_z(const PyValue& s, const PyValue& var_s) {
  NUVO_TRY(rising, py_lt(make_int(0), s));
  if (rising) return over_root(py_sub(s, make_int(1)), var_s);
  NUVO_TRY(falling, py_lt(s, make_int(0)));
  if (falling) return over_root(py_add(s, make_int(1)), var_s);
  return make_float(0.0);
}

// (later - earlier) / run, with room for a rise past the float range.
double pair_slope(double earlier, double later, double run) {
  const double slope = (later - earlier) / run;
  if (std::isfinite(slope)) return slope;
  return slope_with_room(earlier, later, run);
}

}  // namespace

PyResult mann_kendall_test(PyValue x) {
  NUVO_ASSIGN(x, check_series(x, 4));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(length, to_index(n));
  // Per pair: two comparisons, their difference and the running sum.
  const auto pairs = static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(length - 1) / 2;
  NUVO_CHECK(charge_steps(4 * pairs));
  const PairCounts counts = pair_counts(float_items(x));
  const PyValue s = make_int(counts.s);
  NUVO_TRY(ties, tie_correction(counts.tie_groups, length));
  NUVO_TRY(all_pairs, variance_term(n));
  NUVO_TRY(untied, py_sub(all_pairs, ties));
  NUVO_TRY(var_s, py_truediv(untied, make_int(18)));
  NUVO_TRY(degenerate, py_le(var_s, make_int(0)));
  if (degenerate) return refuse("the series must not be constant");
  NUVO_TRY(z, continuity_z(s, var_s));
  NUVO_TRY(size, py_abs(z));
  NUVO_TRY(root2, math_call("sqrt", make_int(2)));
  NUVO_TRY(scaled, py_truediv(size, root2));
  NUVO_TRY(tail, math_call("erfc", scaled));
  NUVO_TRY(p_value, round12(tail));
  return outputs({{"s", s}, {"var_s", var_s}, {"z", z}, {"p_value", p_value}});
}

PyResult sens_slope(PyValue x) {
  NUVO_ASSIGN(x, check_series(x, 3));
  NUVO_TRY(n, py_len(x));
  std::vector<double> values = float_items(x);
  // Per pair: the rise, the run and their quotient.
  const std::size_t count = values.size();
  const std::size_t pairs = count * (count - 1) / 2;
  NUVO_CHECK(charge_steps(3 * pairs));
  LargeArray slopes(pairs);
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double xi = values[i];
    for (std::size_t j = i + 1; j < count; ++j) slopes[at++] = pair_slope(xi, values[j], static_cast<double>(j - i));
  }
  NUVO_TRY(median_slope, series_median(slopes.items()));
  NUVO_TRY(centre, series_median(values));
  const PyValue slope = make_float(median_slope);
  NUVO_CHECK(check_in_double_range(slope, too_large_to_compute("the series")));
  NUVO_TRY(times, py_add(n, make_int(1)));
  NUVO_TRY(spread, py_mul(slope, times));
  NUVO_TRY(offset, py_truediv(spread, make_int(2)));
  NUVO_TRY(difference, py_sub(make_float(centre), offset));
  PyValue intercept = std::move(difference);
  if (passed_float_range(spread)) {
    NUVO_TRY(count_f, to_float(times));
    // With room for the spread that passed the float range.
    intercept = make_float(with_headroom<2>(
        [count_f](double middle, double per_step) { return middle - per_step * count_f / 2.0; }, centre, median_slope));
  }
  NUVO_CHECK(check_in_double_range(intercept, too_large_to_compute("the series")));
  return outputs({{"slope", slope}, {"intercept", intercept}});
}

}  // namespace time_series
