/*
 * Turns a chi-square statistic into its upper tail probability. Both arguments are halved, the
 * logarithm of a shared factor is formed, and one of two expansions is chosen by comparing x with
 * a + 1; each multiplies its sum or fraction by the exponential of that logarithm. The arithmetic
 * runs on runtime values, so an error in a step leaves through NUVO_TRY.
 */
#include "procedures/correlation_tests/chi_square_tail.h"

#include <cstdint>

#include "py/arith.h"
#include "py/compare.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

// 1 - P(a, x) from the power series of P, for x < a + 1.
PyResult lower_series_complement(const PyValue& a, const PyValue& x, const PyValue& lp) {
  const PyValue one = make_float(1.0);
  PyValue ap = a;
  NUVO_TRY(first, py_truediv(one, a));
  PyValue s = first;
  PyValue d = first;
  // Each term is the one before times x / (a + 1), x / (a + 2) and so on. With a = 1 and x = 1 the
  // terms 1, 1/2, 1/6, ... add up to e - 1; times exp(-1) that is P = 0.632, so the result is
  // 0.368.
  for (int step = 0; step < 100000; ++step) {
    NUVO_TRY(next_ap, py_add(ap, one));
    ap = std::move(next_ap);
    NUVO_TRY(ratio, py_truediv(x, ap));
    NUVO_TRY(next_d, py_mul(d, ratio));
    d = std::move(next_d);
    NUVO_TRY(next_s, py_add(s, d));
    s = std::move(next_s);
    NUVO_TRY(term_size, py_abs(d));
    NUVO_TRY(sum_size, py_abs(s));
    // A term this small relative to the sum is below half a unit in its last place, so adding it
    // no longer changes the sum.
    NUVO_TRY(floor, py_mul(sum_size, make_float(1e-17)));
    NUVO_TRY(converged, py_lt(term_size, floor));
    if (converged) break;
  }
  NUVO_TRY(factor, math_call("exp", lp));
  NUVO_TRY(p, py_mul(s, factor));
  return py_sub(one, p);
}

// |v| < tiny gives tiny, whatever the sign of v.
PyResult floored(PyValue v, const PyValue& tiny) {
  NUVO_TRY(size, py_abs(v));
  NUVO_TRY(too_small, py_lt(size, tiny));
  if (too_small) return tiny;
  return v;
}

// Q(a, x) from its continued fraction by the modified Lentz method, for x >= a + 1.
PyResult upper_continued_fraction(const PyValue& a, const PyValue& x, const PyValue& lp) {
  const PyValue one = make_float(1.0);
  const PyValue two = make_float(2.0);
  const PyValue tiny = make_float(1e-300);
  NUVO_TRY(x_plus, py_add(x, one));
  NUVO_TRY(b, py_sub(x_plus, a));
  // The huge start value, 1e300, makes an / c vanish in the first step, so c begins there as b
  // alone.
  NUVO_TRY(c, py_truediv(one, tiny));
  NUVO_TRY(d, py_truediv(one, b));
  PyValue f = d;
  for (std::int64_t step = 1; step < 100000; ++step) {
    const PyValue i = make_int(step);
    NUVO_TRY(minus_i, py_neg(i));
    NUVO_TRY(i_less_a, py_sub(i, a));
    NUVO_TRY(an, py_mul(minus_i, i_less_a));
    NUVO_TRY(next_b, py_add(b, two));
    b = std::move(next_b);
    NUVO_TRY(an_d, py_mul(an, d));
    NUVO_TRY(raw_d, py_add(an_d, b));
    // This value and kept_c below are both divisors, the one for the new d and the other for an /
    // c in the next step, so neither may be zero.
    NUVO_TRY(kept_d, floored(std::move(raw_d), tiny));
    NUVO_TRY(an_c, py_truediv(an, c));
    NUVO_TRY(raw_c, py_add(b, an_c));
    NUVO_TRY(kept_c, floored(std::move(raw_c), tiny));
    c = std::move(kept_c);
    NUVO_TRY(inverse_d, py_truediv(one, kept_d));
    d = std::move(inverse_d);
    NUVO_TRY(delta, py_mul(d, c));
    NUVO_TRY(next_f, py_mul(f, delta));
    f = std::move(next_f);
    NUVO_TRY(change, py_sub(delta, one));
    NUVO_TRY(change_size, py_abs(change));
    // Rounding can leave delta one unit in the last place (2.2e-16) above 1.0 for good, so the
    // test allows that much instead of asking for equality.
    NUVO_TRY(converged, py_lt(change_size, make_float(4e-16)));
    if (converged) break;
  }
  NUVO_TRY(factor, math_call("exp", lp));
  return py_mul(factor, f);
}

// The regularized upper incomplete gamma function Q(a, x) for a > 0.
PyResult gamma_q(const PyValue& a, const PyValue& x) {
  NUVO_TRY(at_origin, py_le(x, make_int(0)));
  // Must precede the logarithm, which has no value at zero or below.
  if (at_origin) return make_float(1.0);
  // log(x^a e^-x / Gamma(a)), the factor both expansions share.
  NUVO_TRY(log_x, math_call("log", x));
  NUVO_TRY(a_log_x, py_mul(a, log_x));
  NUVO_TRY(less_x, py_sub(a_log_x, x));
  // Staying in logarithms keeps large a in range: Gamma(200) overflows a double, its logarithm
  // does not.
  NUVO_TRY(log_gamma, math_call("lgamma", a));
  NUVO_TRY(lp, py_sub(less_x, log_gamma));
  NUVO_TRY(a_plus, py_add(a, make_float(1.0)));
  // Below a + 1 even the first ratio of the series, x / (a + 1), is under 1, so its terms shrink
  // from the start. With a = 1, x = 1 takes the series and x = 2 already the fraction.
  NUVO_TRY(near, py_lt(x, a_plus));
  if (near) return lower_series_complement(a, x, lp);
  return upper_continued_fraction(a, x, lp);
}

}  // namespace

PyResult chi2_sf(const PyValue& q, const PyValue& df) {
  // df must be above 0, which is not tested here. For q = 6 and df = 2, a = 1 and x = 3 give
  // exp(-3), about 0.0498.
  NUVO_TRY(a, py_truediv(df, make_float(2.0)));
  NUVO_TRY(x, py_truediv(q, make_float(2.0)));
  return gamma_q(a, x);
}

}  // namespace time_series
