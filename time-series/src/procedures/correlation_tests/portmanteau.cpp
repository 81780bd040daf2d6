/*
 * Reduces the first h sample autocorrelations to one statistic and its chi-square tail
 * probability. The checks come first because later steps rely on them: h stays below n and above
 * model_df. The autocorrelations are then squared, weighted if the flag asks, summed and scaled by
 * c, and the tail is taken at h - model_df.
 */
#include "procedures/correlation_tests/portmanteau.h"

#include <cstdint>
#include <vector>

#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/memory_bound.h"
#include "procedures/correlation_tests/chi_square_tail.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

namespace {

// r[k] ** 2 for k = 1 .. h, each divided by n - k when `ljung` is set.
PyResult squared_terms(const PyValue& r, const PyValue& h, const PyValue& n, bool ljung) {
  NUVO_TRY(bound, py_add(h, make_int(1)));
  NUVO_TRY(stop, to_index(bound));
  std::vector<PyValue> terms;
  // Starts at 1 because r[0] belongs to lag 0; h = 3 gives terms for lags 1, 2 and 3.
  for (std::int64_t lag = 1; lag < stop; ++lag) {
    const PyValue k = make_int(lag);
    NUVO_TRY(rk, py_getitem(r, k));
    NUVO_TRY(square, py_pow(rk, make_int(2)));
    if (ljung) {
      // At least 1, since the caller keeps h at or below n - 1, so the division cannot meet zero.
      NUVO_TRY(remaining, py_sub(n, k));
      NUVO_TRY(weighted, py_truediv(square, remaining));
      square = std::move(weighted);
    }
    terms.push_back(std::move(square));
  }
  return make_list(std::move(terms));
}

}  // namespace

PyResult portmanteau_test(PyValue x, PyValue h, PyValue model_df, PyValue ljung) {
  NUVO_ASSIGN(x, check_varying_series(x, 3));
  NUVO_TRY(length, py_len(x));
  NUVO_TRY(hi, py_sub(length, make_int(1)));
  NUVO_ASSIGN(h, check_whole(h, make_str(kPortmanteauLags), make_int(1), hi));
  NUVO_ASSIGN(model_df,
              check_whole(model_df, make_str("the fitted-model degrees of freedom"), make_int(0), make_none()));
  // Equality is refused too, as it would leave df = 0; h = 10 with model_df = 2 leaves 8.
  NUVO_TRY(no_freedom, py_le(h, model_df));
  if (no_freedom) return refuse("the number of lags h must exceed the fitted-model degrees of freedom");
  NUVO_TRY(n, py_len(x));
  NUVO_CHECK(check_lag_bound(kPortmanteauLags, h.as_int(), n.as_int()));
  NUVO_TRY(r, sample_acf_list(x, h));
  const bool ljung_box = truthy(ljung);
  // For n = 100 the factor is 100, or 100 * 102 = 10200 with the flag set.
  PyValue c = n;
  if (ljung_box) {
    NUVO_TRY(n_plus, py_add(n, make_int(2)));
    NUVO_ASSIGN(c, py_mul(n, n_plus));
  }
  NUVO_TRY(terms, squared_terms(r, h, n, ljung_box));
  NUVO_TRY(s, py_fsum(terms));
  NUVO_TRY(q, py_mul(c, s));
  NUVO_TRY(df, py_sub(h, model_df));
  NUVO_TRY(tail, chi2_sf(q, df));
  NUVO_TRY(p_value, round12(tail));
  return outputs({{"q", q}, {"p_value", p_value}, {"df", df}});
}

}  // namespace time_series
