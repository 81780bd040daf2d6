/*
 * Derives the standard error of one autocorrelation from those at the shorter lags. A single
 * autocorrelation list serves both ends of the work: its entries below k are squared and summed
 * into the variance, and its entry at k is returned beside the error.
 */
#include "procedures/correlation_tests/bartlett.h"

#include <vector>

#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/memory_bound.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

PyResult bartlett_standard_error(PyValue x, PyValue k) {
  NUVO_TRY(checked, check_series_and_lag(x, k, make_int(1)));
  NUVO_TRY(series, py_getitem(checked, make_int(0)));
  NUVO_TRY(lag, py_getitem(checked, make_int(1)));
  NUVO_TRY(length, py_len(series));
  // Comes before the autocorrelation list is built, so a refused lag costs none of that work.
  NUVO_CHECK(check_lag_bound("the lag k", lag.as_int(), length.as_int()));
  NUVO_TRY(r, sample_acf_list(series, lag));
  // r_1 .. r_{k-1}: the lag itself does not enter its own error.
  NUVO_TRY(below, slice(r, make_int(1), lag));
  std::vector<PyValue> squares;
  // For k = 1 the slice is empty and the sum is 0, which leaves sqrt(1 / n): n = 100 gives se 0.1
  // and a half-width of about 0.196.
  for (const PyValue& v : seq_view(below)) {
    NUVO_TRY(square, py_mul(v, v));
    squares.push_back(std::move(square));
  }
  NUVO_TRY(s, py_fsum(make_list(std::move(squares))));
  NUVO_TRY(twice, py_mul(make_int(2), s));
  NUVO_TRY(numerator, py_add(make_int(1), twice));
  NUVO_TRY(n, py_len(series));
  NUVO_TRY(variance, py_truediv(numerator, n));
  NUVO_TRY(se, math_call("sqrt", variance));
  NUVO_TRY(half, py_mul(Z_975(), se));
  NUVO_TRY(acf, py_getitem(r, lag));
  return outputs({{"se", se}, {"half_width_95", half}, {"acf", acf}});
}

}  // namespace time_series
