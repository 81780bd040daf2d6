#include "procedures/ar_models/quadratic_lags.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/series_frame.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

// abs((-p + s) / 2) or, with `minus`, abs((-p - s) / 2).
PyResult root_size(const PyValue& p, const PyValue& s, bool minus) {
  NUVO_TRY(neg_p, py_neg(p));
  NUVO_TRY(top, minus ? py_sub(neg_p, s) : py_add(neg_p, s));
  NUVO_TRY(root, py_truediv(top, make_int(2)));
  return py_abs(root);
}

// The verdict of a quadratic's roots: {verdict, max_modulus, roots}, the
// verdict "yes" only for a modulus strictly below 1.
PyResult verdict(std::string_view name, const PyValue& p, const PyValue& q, std::string_view too_large) {
  NUVO_TRY(found, quadratic_root_modulus(p, q, too_large));
  NUVO_TRY(m, py_getitem(found, make_int(0)));
  NUVO_TRY(kind, py_getitem(found, make_int(1)));
  NUVO_TRY(inside, py_lt(m, make_int(1)));
  return outputs({{name, make_str(inside ? "yes" : "no")}, {"max_modulus", m}, {"roots", kind}});
}

// The roots of z^2 + p z + q where p * p or 4 * q passes the float range:
// those of z^2 + (p / 2^k) z + q / 4^k, which are the roots divided by 2^k,
// so the same formula on the scaled coefficients gives the modulus scaled
// down exactly. Refuses with `too_large` when the modulus itself does not
// fit in a double.
PyResult scaled_root_modulus(double p, double q, std::string_view too_large) {
  const int for_p = p == 0.0 ? 0 : std::ilogb(p) - 510;
  const int for_q = q == 0.0 ? 0 : (std::ilogb(q) - 1018) / 2 + 1;
  // The roots' unit is 2^k: p is of its first power, q of its second.
  const SeriesFrame roots_unit{0.0, std::max({1, for_p, for_q})};
  NUVO_TRY(found, quadratic_root_modulus(make_float(unit_into(p, roots_unit)), make_float(unit_into(q, roots_unit, 2)),
                                         too_large));
  NUVO_TRY(scaled_modulus, py_getitem(found, make_int(0)));
  NUVO_TRY(kind, py_getitem(found, make_int(1)));
  const PyValue modulus = make_float(unit_back(scaled_modulus.as_float(), roots_unit));
  NUVO_CHECK(check_in_double_range(modulus, too_large));
  return make_tuple({modulus, kind});
}

}  // namespace

PyResult quadratic_root_modulus(const PyValue& p, const PyValue& q, std::string_view too_large) {
  NUVO_TRY(p_squared, py_mul(p, p));
  NUVO_TRY(four_q, py_mul(make_int(4), q));
  // Past the float range the discriminant's sign is lost (inf - inf is NaN).
  if (!std::isfinite(p_squared.as_float()) || !std::isfinite(four_q.as_float()))
    return scaled_root_modulus(p.as_float(), q.as_float(), too_large);
  NUVO_TRY(disc, py_sub(p_squared, four_q));
  NUVO_TRY(real, py_le(make_int(0), disc));
  if (real) {
    NUVO_TRY(s, math_call("sqrt", disc));
    NUVO_TRY(r1, root_size(p, s, false));
    NUVO_TRY(r2, root_size(p, s, true));
    const PyValue pair[] = {r1, r2};
    NUVO_TRY(modulus, py_min_max(pair, true));
    return make_tuple({modulus, make_str("real")});
  }
  // A complex-conjugate pair: both roots have the modulus sqrt(q), q > 0 here.
  NUVO_TRY(modulus, math_call("sqrt", q));
  return make_tuple({modulus, make_str("complex")});
}

PyResult ar2_stationarity(PyValue phi1, PyValue phi2) {
  NUVO_TRY(a1, check_finite(phi1, make_str("phi1")));
  NUVO_TRY(a2, check_finite(phi2, make_str("phi2")));
  NUVO_TRY(p, py_neg(a1));
  NUVO_TRY(q, py_neg(a2));
  return verdict("stationary", p, q, "phi1 and phi2 are too large for this computation in double precision");
}

PyResult ma2_invertibility(PyValue theta1, PyValue theta2) {
  NUVO_TRY(b1, check_finite(theta1, make_str("theta1")));
  NUVO_TRY(b2, check_finite(theta2, make_str("theta2")));
  return verdict("invertible", b1, b2, "theta1 and theta2 are too large for this computation in double precision");
}

}  // namespace time_series
