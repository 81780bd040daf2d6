#include "procedures/ar_models/ar_estimation.h"

#include <cstdint>
#include <string>
#include <vector>

#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "procedures/least_squares.h"
#include "procedures/memory_bound.h"
#include "procedures/framed_series.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"

namespace time_series {

using namespace nuvo;

namespace {

PyResult check_order(const PyValue& p) {
  return check_whole(p, make_str("the order p"), make_int(1), make_int(10));
}

// One regression row per t = p .. n-1: 1.0, then x[t-1], ..., x[t-p].
PyValue lagged_rows(const nuvo::SeqView x, std::int64_t p) {
  // Each list made at its length: grown by doubling, it would hold room it
  // never writes, which the charges would have to count.
  std::vector<PyValue> rows;
  rows.reserve(x.size() - static_cast<std::size_t>(p));
  for (std::size_t t = static_cast<std::size_t>(p); t < x.size(); ++t) {
    std::vector<PyValue> row;
    row.reserve(static_cast<std::size_t>(p) + 1);
    row.push_back(make_float(1.0));
    for (std::size_t j = 1; j <= static_cast<std::size_t>(p); ++j) row.push_back(x[t - j]);
    rows.push_back(make_list(std::move(row)));
  }
  return make_list(std::move(rows));
}

// fsum(e * e for e in residuals) / len(residuals).
PyResult mean_square(const PyValue& residuals) {
  std::vector<PyValue> squares;
  squares.reserve(seq_view(residuals).size());
  for (const PyValue& e : seq_view(residuals)) {
    NUVO_TRY(square, py_mul(e, e));
    squares.push_back(std::move(square));
  }
  NUVO_TRY(total, py_fsum(make_list(std::move(squares))));
  NUVO_TRY(count, py_len(residuals));
  return py_truediv(total, count);
}

// The intercept c of the framed series back for the series itself: in its
// unit, plus level * (1 - sum phi), since x_t - L = c + sum phi_j (x_{t-j} - L).
PyResult constant_back(const PyValue& c, const PyValue& phi, SeriesFrame frame) {
  if (frame.is_identity()) return c;
  std::vector<double> terms{1.0};
  for (const PyValue& coefficient : seq_items(phi)) terms.push_back(-coefficient.as_float());
  NUVO_TRY(persistence, float_fsum(terms));
  return make_float(unit_back(c.as_float(), frame) + frame.level * persistence);
}

}  // namespace

ListCharges ar_least_squares_charges(const KeyRow& row, const nuvo::NativeInputs& inputs) {
  // Each lag past the example's one is a value more in each regression row:
  // some 24 bytes a value (measured from p = 1 to 10).
  constexpr std::uint64_t kBytesPerLag = 28;
  const std::int64_t p = whole_setting(inputs, "p", 1, 1, 10);
  return {row.list_value_bytes + kBytesPerLag * static_cast<std::uint64_t>(p - 1), row.max_list_values};
}

PyResult ar_least_squares(PyValue x, PyValue p) {
  NUVO_TRY(series, check_finite_list(x, make_str("the series")));
  NUVO_TRY(order, check_order(p));
  NUVO_TRY(n, py_len(series));
  NUVO_TRY(rows_count, py_sub(n, order));
  NUVO_TRY(needed, py_add(order, make_int(2)));
  NUVO_TRY(too_few, py_le(rows_count, needed));
  if (too_few) return refuse("too few observations: need n - p > p + 2");
  // The fit runs in the series' frame: the coefficients phi do not move with
  // the level or the unit, the constant and sigma2 are put back below.
  const auto [frame, values, framed] = framed_series(series);
  const PyValue rows = lagged_rows(seq_view(framed), order.as_int());
  NUVO_TRY(y, py_slice(framed, order.as_int(), std::nullopt));
  const std::string too_large = too_large_to_compute("the series");
  NUVO_TRY(fit, refuse_overflow(least_squares(rows, y), too_large));
  NUVO_TRY(beta, py_getitem(fit, make_int(0)));
  NUVO_TRY(residuals, py_getitem(fit, make_int(1)));
  // The divisor is the number of rows, not rows minus parameters.
  NUVO_TRY(framed_sigma2, mean_square(residuals));
  NUVO_TRY(sigma2, statistic_back(framed_sigma2.as_float(), frame, 2, "the series"));
  NUVO_TRY(framed_constant, py_getitem(beta, make_int(0)));
  NUVO_TRY(phi, py_slice(beta, 1, std::nullopt));
  NUVO_TRY(constant, constant_back(framed_constant, phi, frame));
  NUVO_TRY(phi1, py_getitem(beta, make_int(1)));
  return in_double_range(outputs({{"const", constant}, {"phi", phi}, {"phi1", phi1}, {"sigma2", sigma2}}), too_large);
}

PyResult ar_yule_walker(PyValue x, PyValue p) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  NUVO_CHECK(check_min_length(series, make_int(4), name));
  NUVO_CHECK(check_not_constant(series, name));
  NUVO_TRY(order, check_order(p));
  NUVO_TRY(n, py_len(series));
  NUVO_TRY(lags, py_sub(n, make_int(1)));
  NUVO_TRY(too_high, py_le(lags, order));
  if (too_high) return refuse("the order p must be less than n - 1");
  // The autocorrelations do not move with the level or the unit: they are
  // computed in the series' frame, and c_0 is put back in the series' unit.
  const auto [frame, values, framed] = framed_series(series);
  NUVO_TRY(r, sample_acf_list(framed, order));
  NUVO_TRY(solved, durbin_levinson(r, order));
  NUVO_TRY(phi, py_getitem(solved, make_int(0)));
  NUVO_TRY(ratio, py_getitem(solved, make_int(2)));
  // c_0 again, from the series with its own mean.
  NUVO_TRY(c0, sample_autocov(framed, make_int(0), make_none()));
  NUVO_TRY(framed_sigma2, py_mul(c0, ratio));
  NUVO_TRY(sigma2, statistic_back(framed_sigma2.as_float(), frame, 2, "the series"));
  NUVO_TRY(phi1, py_getitem(phi, make_int(0)));
  return in_double_range(outputs({{"phi", phi}, {"phi1", phi1}, {"sigma2", sigma2}}),
                         too_large_to_compute("the series"));
}

}  // namespace time_series
