/*
 * Computes sample autocovariances and autocorrelations of a series, and turns autocorrelations
 * into partial ones. The sample statistics take the mean once, view the items as plain doubles and
 * pass through autocov_at to the product loop in autocov_of, which charges the step budget in
 * bulk. One products buffer is reused across lags. durbin_levinson stands apart: it reads a list
 * of autocorrelations and fits AR models of growing order.
 */
#include "procedures/autocorrelation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"

namespace time_series {

using namespace nuvo;

PyResult series_mean(const PyValue& x) {
  NUVO_TRY(s, py_fsum(x));
  NUVO_TRY(n, py_len(x));
  return py_truediv(s, n);
}

namespace {

// The items of x as the runtime's float arithmetic reads them: a packed
// list's doubles in place, other items converted into `converted`.
std::expected<std::span<const double>, PyError> real_items(const PyValue& x, std::vector<double>& converted) {
  const SeqView items = seq_view(x);
  // The returned span borrows either the list's own storage or `converted`, so both must outlive
  // it and stay unchanged.
  if (const auto floats = items.floats()) return *floats;
  converted.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    NUVO_TRY(v, to_float(items[i]));
    converted[i] = v;
  }
  return std::span<const double>(converted);
}

// (1/n) * sum over t < count of (x[t] - m) * (x[t + k] - m), with the
// runtime's subscripts: a negative position counts from the end, one past
// either end is an IndexError after the steps taken so far (four a term).
PyResult autocov_of(std::span<const double> x, std::int64_t count, std::int64_t k, double m,
                    std::vector<double>& products) {
  const auto n = static_cast<std::int64_t>(x.size());
  products.clear();
  // autocov_at passes count = n - k, so lags from 0 up take this branch. A lag past n makes count
  // negative, which is clamped to no products and a sum of 0.
  if (k >= 0 && count <= n - k) {
    // Every subscript is in range: no test per term.
    products.resize(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::size_t t = 0; t < products.size(); ++t)
      products[t] = (x[t] - m) * (x[t + static_cast<std::size_t>(k)] - m);
  } else {
    // Negative lags come here. For n = 3 and k = -1, count is 4: t = 0 pairs with item 2, t = 1
    // with item 0, t = 2 with item 1, and t = 3 fails.
    for (std::int64_t t = 0; t < count; ++t) {
      std::int64_t later = t + k;
      if (later < 0) later += n;
      if (t >= n || later < 0 || later >= n) {
        // A failure at x[t] adds nothing to the finished terms, one at x[t + k] adds 2. The
        // example above charges 12 before its error.
        NUVO_CHECK(charge_steps(static_cast<std::uint64_t>(4 * t + (t >= n ? 0 : 2))));
        return std::unexpected(index_error());
      }
      products.push_back((x[static_cast<std::size_t>(t)] - m) * (x[static_cast<std::size_t>(later)] - m));
    }
  }
  NUVO_CHECK(charge_steps(4 * products.size()));
  NUVO_TRY(total, float_fsum(products));
  return py_truediv(make_float(total), make_int(n));
}

// sample_autocov on the values of x, the mean already known.
PyResult autocov_at(const PyValue& x, std::span<const double> values, const PyValue& k, const PyValue& m,
                    std::vector<double>& products) {
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(bound, py_sub(n, k));
  NUVO_TRY(count, to_index(bound));
  NUVO_TRY(lag, to_index(k));
  NUVO_TRY(mean, to_float(m));
  return autocov_of(values, count, lag, mean, products);
}

}  // namespace

PyResult sample_autocov(const PyValue& x, const PyValue& k, const PyValue& mean) {
  std::vector<double> converted;
  std::vector<double> products;
  // A mean given by the caller is in the series' own level and unit, so x must not be moved into a
  // frame here.
  if (!mean.is(Kind::None)) {
    NUVO_TRY(values, real_items(x, converted));
    return autocov_at(x, values, k, mean, products);
  }
  const FramedSeries framed = framed_series(x);
  NUVO_TRY(m, series_mean(framed.list));
  NUVO_TRY(values, real_items(framed.list, converted));
  NUVO_TRY(c, autocov_at(framed.list, values, k, m, products));
  // A product of two deviations carries the unit twice, hence the power 2 on the way back.
  return statistic_back(c.as_float(), framed.frame, 2, "the series");
}

PyResult sample_acf_list(const PyValue& series, const PyValue& K) {
  // A ratio of autocovariances: the frame's unit cancels.
  const PyValue x = framed_series(series).list;
  NUVO_TRY(m, series_mean(x));
  std::vector<double> converted;
  NUVO_TRY(values, real_items(x, converted));
  std::vector<double> products;
  NUVO_TRY(c0, autocov_at(x, values, make_int(0), m, products));
  // c0 divides at every lag, so zero has to be caught before the loop; the range check follows for
  // the same reason.
  if (values_equal(c0, make_int(0)))
    return std::unexpected(value_error("the series must not be constant"));
  NUVO_CHECK(check_in_double_range(c0, too_large_to_compute("the series")));
  NUVO_TRY(bound, py_add(K, make_int(1)));
  NUVO_TRY(stop, to_index(bound));
  std::vector<PyValue> r;
  for (std::int64_t k = 1; k < stop; ++k) {
    NUVO_TRY(ck, autocov_at(x, values, make_int(k), m, products));
    // For the series 1, 2, 3, 4 the autocovariances are c_0 = 1.25 and c_1 = 0.3125, so r_1 =
    // 0.25.
    NUVO_TRY(rk, py_truediv(ck, c0));
    r.push_back(std::move(rk));
  }
  return py_add(make_list({make_float(1.0)}), make_list(std::move(r)));
}

// Raises the AR order by one per pass. On entry to pass k, phi holds the k - 1 coefficients of the
// previous order and v the share of variance they leave unexplained. With p below 1 both lists
// stay empty and v is 1.
PyResult durbin_levinson(const PyValue& rho, const PyValue& p) {
  PyValue phi = make_list({});
  const PyValue pacf = make_list({});
  PyValue v = make_float(1.0);
  const PyValue one = make_int(1);
  NUVO_TRY(bound, py_add(p, one));
  NUVO_TRY(stop, to_index(bound));
  for (std::int64_t k = 1; k < stop; ++k) {
    std::vector<PyValue> products;
    for (std::int64_t j = 0; j <= k - 2; ++j) {
      NUVO_TRY(phi_j, py_getitem(phi, make_int(j)));
      // phi[j] is the coefficient of lag j + 1, so it meets rho at k - 1 - j: for k = 3, phi[0]
      // goes with rho[2] and phi[1] with rho[1].
      NUVO_TRY(rho_lag, py_getitem(rho, make_int(k - 1 - j)));
      NUVO_TRY(product, py_mul(phi_j, rho_lag));
      products.push_back(std::move(product));
    }
    NUVO_TRY(s, py_fsum(make_list(std::move(products))));
    NUVO_TRY(rho_k, py_getitem(rho, make_int(k)));
    NUVO_TRY(numerator, py_sub(rho_k, s));
    NUVO_TRY(kappa, py_truediv(numerator, v));
    NUVO_TRY(magnitude, py_abs(kappa));
    NUVO_TRY(inside, py_lt(magnitude, one));
    // Stopping here keeps 1 - kappa^2, the factor that shrinks v, above 0. A NaN compares false
    // and is refused too.
    if (!inside)
      return std::unexpected(
          value_error("the autocorrelations are not a valid (positive definite) sequence"));
    // Each update reads its mirror entry from the previous order, so the results go into a new
    // list; writing in place would mix the two orders.
    std::vector<PyValue> next;
    for (std::int64_t j = 0; j <= k - 2; ++j) {
      NUVO_TRY(phi_j, py_getitem(phi, make_int(j)));
      NUVO_TRY(phi_mirror, py_getitem(phi, make_int(k - 2 - j)));
      NUVO_TRY(correction, py_mul(kappa, phi_mirror));
      NUVO_TRY(updated, py_sub(phi_j, correction));
      next.push_back(std::move(updated));
    }
    next.push_back(kappa);
    phi = make_list(std::move(next));
    NUVO_CHECK(call_method(pacf, "append", std::span(&kappa, 1)));
    NUVO_TRY(kappa_squared, py_mul(kappa, kappa));
    NUVO_TRY(shrink, py_sub(one, kappa_squared));
    // For rho_1 = 0.5 and rho_2 = 0.4, pass 1 gives kappa 0.5 and v 0.75. Pass 2 gives kappa =
    // (0.4 - 0.25) / 0.75 = 0.2, phi = [0.4, 0.2] and v = 0.72.
    NUVO_TRY(next_v, py_mul(v, shrink));
    v = std::move(next_v);
  }
  return make_tuple({std::move(phi), pacf, std::move(v)});
}

}  // namespace time_series
