/*
 * Decides whether a lag polynomial's roots lie outside the unit circle without computing a root,
 * and uses that to vet ARMA coefficients. The polynomial is lowered one order at a time, and the
 * last coefficient at each order is what gets judged. The combined check tests the AR list, then
 * the negated MA list if asked, and trims both only at the end.
 */
#include "procedures/lag_polynomials.h"

#include <cstddef>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/iter.h"

namespace time_series {

using namespace nuvo;

namespace {

// The coefficients of the order k - 1 polynomial from those of order k, whose
// last one is kappa (the inverse of a Durbin-Levinson step).
std::expected<std::vector<PyValue>, PyError> step_down(const std::vector<PyValue>& a,
                                                       const PyValue& kappa) {
  // Needs a non-empty a, or k - 1 would wrap; the caller's loop condition ensures it.
  const std::size_t k = a.size();
  std::vector<PyValue> lower;
  lower.reserve(k - 1);
  for (std::size_t j = 0; j + 1 < k; ++j) {
    NUVO_TRY(mirrored, py_mul(kappa, a[k - 2 - j]));
    NUVO_TRY(numerator, py_add(a[j], mirrored));
    // Formed anew for each j: moving it out of the loop would change the step count.
    NUVO_TRY(kappa_squared, py_mul(kappa, kappa));
    NUVO_TRY(denominator, py_sub(make_int(1), kappa_squared));
    NUVO_TRY(coefficient, py_truediv(numerator, denominator));
    lower.push_back(std::move(coefficient));
  }
  return lower;
}

// Drops the trailing items equal to 0 (-0.0 included) of a list the caller owns.
void trim_trailing_zeros(const PyValue& list) {
  std::vector<PyValue>& items = seq_items(list);
  while (!items.empty() && values_equal(items.back(), make_int(0))) items.pop_back();
}

}  // namespace

PyResult is_stationary_poly(const PyValue& coefficients) {
  NUVO_TRY(a, iterate_value(coefficients));
  const PyValue one = make_int(1);
  std::vector<PyValue> kappas;
  // For [0.5, 0.5], kappa is 0.5 and the next order is (0.5 + 0.5 * 0.5) / (1 - 0.25) = 1, which
  // ends the loop with false.
  while (!a.empty()) {
    PyValue kappa = a.back();
    kappas.push_back(kappa);
    NUVO_TRY(magnitude, py_abs(kappa));
    NUVO_TRY(on_or_inside, py_le(one, magnitude));
    if (on_or_inside) break;
    NUVO_TRY(lower, step_down(a, kappa));
    a = std::move(lower);
  }
  for (const PyValue& kappa : kappas) {
    NUVO_TRY(magnitude, py_abs(kappa));
    // A NaN kappa does not stop the loop above, since 1 <= NaN is false; this test turns it down.
    NUVO_TRY(inside, py_lt(magnitude, one));
    if (!inside) return make_bool(false);
  }
  return make_bool(true);
}

PyResult check_arma(const PyValue& phi, const PyValue& theta, bool require_invertible) {
  NUVO_TRY(ar, check_finite_list(phi, make_str("the AR coefficients")));
  NUVO_TRY(ma, check_finite_list(theta, make_str("the MA coefficients")));
  NUVO_TRY(stationary, is_stationary_poly(ar));
  if (!stationary.as_bool()) return refuse("the AR part must be stationary (every root outside the unit circle)");
  if (require_invertible) {
    std::vector<PyValue> negated;
    for (const PyValue& t : seq_view(ma)) {
      NUVO_TRY(minus_t, py_neg(t));
      negated.push_back(std::move(minus_t));
    }
    NUVO_TRY(invertible, is_stationary_poly(make_list(std::move(negated))));
    if (!invertible.as_bool()) return refuse("the MA part must be invertible (every root outside the unit circle)");
  }
  // A trailing zero is a kappa of 0, which leaves the lower coefficients as they were, so trimming
  // this late does not alter the verdicts.
  trim_trailing_zeros(ar);
  trim_trailing_zeros(ma);
  return make_tuple({std::move(ar), std::move(ma)});
}

}  // namespace time_series
