/*
 * Both procedures run the same recursion on the caller's autocorrelations and differ only in which
 * parts of its result they report. One takes the coefficients and the variance ratio, the other
 * the partial autocorrelations.
 */
#include "procedures/ar_models/levinson.h"

#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "py/arith.h"
#include "py/builtins.h"

namespace time_series {

using namespace nuvo;

namespace {

// durbin_levinson([1.0] + rho, len(rho)) of the checked autocorrelations: the
// tuple (phi, pacf, v).
PyResult recursion_of(const PyValue& rho) {
  NUVO_TRY(values, check_finite_list(rho, make_str(kAutocorrelations)));
  NUVO_TRY(r, py_add(make_list({make_float(1.0)}), values));
  // Counted without the leading 1.0: [0.5, 0.4] gives r = [1.0, 0.5, 0.4] and order 2, the highest
  // lag r holds.
  NUVO_TRY(p, py_len(values));
  return durbin_levinson(r, p);
}

}  // namespace

PyResult yule_walker_from_autocorrelations(PyValue rho) {
  NUVO_TRY(solved, recursion_of(rho));
  NUVO_TRY(phi, py_getitem(solved, make_int(0)));
  // For rho = [0.5] the ratio is 1 - 0.5 * 0.5 = 0.75.
  NUVO_TRY(ratio, py_getitem(solved, make_int(2)));
  NUVO_TRY(phi1, py_getitem(phi, make_int(0)));
  return outputs({{"phi", phi}, {"phi1", phi1}, {"variance_ratio", ratio}});
}

PyResult partial_autocorrelations_from_autocorrelations(PyValue rho) {
  NUVO_TRY(solved, recursion_of(rho));
  NUVO_TRY(pacf, py_getitem(solved, make_int(1)));
  NUVO_TRY(last, py_getitem(pacf, make_int(-1)));
  return outputs({{"pacf", pacf}, {"last", last}});
}

}  // namespace time_series
