#include "procedures/autocorrelation.h"

#include <cstdint>
#include <span>
#include <vector>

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

PyResult sample_autocov(const PyValue& x, const PyValue& k, const PyValue& mean) {
  NUVO_TRY(n, py_len(x));
  PyValue m = mean;
  if (m.is(Kind::None)) {
    NUVO_TRY(computed, series_mean(x));
    m = std::move(computed);
  }
  NUVO_TRY(bound, py_sub(n, k));
  NUVO_TRY(count, to_index(bound));
  std::vector<PyValue> products;
  for (std::int64_t t = 0; t < count; ++t) {
    const PyValue at = make_int(t);
    NUVO_TRY(early, py_getitem(x, at));
    NUVO_TRY(d_early, py_sub(early, m));
    NUVO_TRY(later_at, py_add(at, k));
    NUVO_TRY(later, py_getitem(x, later_at));
    NUVO_TRY(d_later, py_sub(later, m));
    NUVO_TRY(product, py_mul(d_early, d_later));
    products.push_back(std::move(product));
  }
  NUVO_TRY(total, py_fsum(make_list(std::move(products))));
  return py_truediv(total, n);
}

PyResult sample_acf_list(const PyValue& x, const PyValue& K) {
  NUVO_TRY(m, series_mean(x));
  NUVO_TRY(c0, sample_autocov(x, make_int(0), m));
  if (values_equal(c0, make_int(0)))
    return std::unexpected(value_error("the series must not be constant"));
  NUVO_TRY(bound, py_add(K, make_int(1)));
  NUVO_TRY(stop, to_index(bound));
  std::vector<PyValue> r;
  for (std::int64_t k = 1; k < stop; ++k) {
    NUVO_TRY(ck, sample_autocov(x, make_int(k), m));
    NUVO_TRY(rk, py_truediv(ck, c0));
    r.push_back(std::move(rk));
  }
  return py_add(make_list({make_float(1.0)}), make_list(std::move(r)));
}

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
    if (!inside)
      return std::unexpected(
          value_error("the autocorrelations are not a valid (positive definite) sequence"));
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
    NUVO_TRY(next_v, py_mul(v, shrink));
    v = std::move(next_v);
  }
  return make_tuple({std::move(phi), pacf, std::move(v)});
}

}  // namespace time_series
