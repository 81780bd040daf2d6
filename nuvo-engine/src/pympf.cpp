/*
 * Implements arithmetic, comparison and conversion for multiprecision floats. An operation brings
 * its operands to Mpf with to_mpf, computes at the context's computing precision, and hands the
 * result to finish_mpf, which rounds it to the working precision or turns it into a float. The
 * precision lives in a thread-local context read at each step, so changing it affects later
 * operations of that thread only. The MpfBox methods at the end forward to the free functions.
 */
#include "pympf.h"

#include <cmath>
#include <algorithm>

#include "num/float_text.h"
#include "panic.h"

namespace nuvo {

namespace {

constexpr mpfr_prec_t kGuardBits = 64;
constexpr mpfr_prec_t kWordBits = 64;
// The integral exponents below this magnitude are taken as integer powers.
constexpr double kIntegerPowerLimit = 1e9;

PyError unsupported_operand_type(std::string_view op) {
  return type_error("unsupported operand type(s) for " + std::string(op));
}

Mpf from_bigint(const BigInteger& z, mpfr_prec_t bits) {
  Mpf r(bits);
  mpfr_set_z(r.get(), z.get_mpz_t(), MPFR_RNDN);
  return r;
}

// Base to an integral power below 10^9 in magnitude, at w bits.
PyResult integer_power(const Mpf& base, long n, mpfr_prec_t w) {
  // Zero to a negative power has to be refused before the division below, where MPFR would return
  // an infinity.
  if (n < 0 && mpfr_zero_p(base.get())) return std::unexpected(zero_division());
  Mpf power(w);
  // A negative exponent takes the positive power first and then its reciprocal: 2 ** -3 computes
  // 8, then 1/8. The caller's limit on n keeps the negation from overflowing.
  mpfr_pow_ui(power.get(), base.get(), static_cast<unsigned long>(n < 0 ? -n : n), MPFR_RNDN);
  if (n >= 0) return finish_mpf(std::move(power));
  Mpf reciprocal(w);
  mpfr_ui_div(reciprocal.get(), 1, power.get(), MPFR_RNDN);
  return finish_mpf(std::move(reciprocal));
}

PyResult mpf_power(const Mpf& a, const Mpf& b, mpfr_prec_t w) {
  // Integral exponents are the way a negative base gets a real result, such as (-2) ** 3. The
  // number test keeps NaN and infinities out, and the size limit makes the conversion to long
  // exact.
  if (mpfr_number_p(b.get()) && mpfr_integer_p(b.get()) &&
      std::fabs(mpfr_get_d(b.get(), MPFR_RNDN)) < kIntegerPowerLimit)
    return integer_power(a, mpfr_get_si(b.get(), MPFR_RNDN), w);
  const bool negative = mpfr_signbit(a.get()) && !mpfr_nan_p(a.get());
  if (negative) return std::unexpected(unsupported("a complex power (mpc) of a negative mpf"));
  // A zero exponent is integral and was handled above, so 0 ** 0 does not reach this branch.
  if (mpfr_zero_p(a.get())) {
    if (mpfr_sgn(b.get()) < 0) return std::unexpected(zero_division());
    return finish_mpf(Mpf(a));
  }
  Mpf power(w);
  mpfr_pow(power.get(), a.get(), b.get(), MPFR_RNDN);
  return finish_mpf(std::move(power));
}

}  // namespace

PyValue make_mpf(Mpf x) { return PyValue::boxed(Kind::Mpf, new MpfBox(std::move(x))); }

MpfContext::~MpfContext() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }

void MpfContext::set_precision(mpfr_prec_t bits) {
  // The upper bound leaves room for the guard bits that computing_precision adds, so the sum stays
  // a valid MPFR precision.
  if (bits < MPFR_PREC_MIN || bits > MPFR_PREC_MAX - kGuardBits)
    panic("mpf working precision out of range");
  precision_ = bits;
}

mpfr_prec_t MpfContext::conversion_precision() const { return std::max(precision_, kWordBits); }

mpfr_prec_t MpfContext::computing_precision() const {
  // Below 54 bits the result is delivered as a double, so the guard bits are added to a double's
  // 53: a precision of 20 still computes with 117.
  return precision_ >= 54 ? precision_ + kGuardBits : 53 + kGuardBits;
}

MpfContext& mpf_context() {
  thread_local MpfContext context;
  return context;
}

std::optional<Mpf> to_mpf(const PyValue& v) {
  const mpfr_prec_t c = mpf_context().conversion_precision();
  switch (v.kind()) {
    case Kind::Bool:
    case Kind::Int: {
      Mpf r(c);
      mpfr_set_si(r.get(), v.as_int(), MPFR_RNDN);
      return r;
    }
    case Kind::BigInt: return from_bigint(bigint_value(v), c);
    case Kind::Float: {
      Mpf r(c);
      mpfr_set_d(r.get(), v.as_float(), MPFR_RNDN);
      return r;
    }
    case Kind::Fraction: {
      // Numerator and denominator are each rounded to c bits before the quotient.
      const Rational& q = fraction_value(v);
      Mpf r(c);
      mpfr_div(r.get(), from_bigint(q.get_num(), c).get(), from_bigint(q.get_den(), c).get(),
               MPFR_RNDN);
      return r;
    }
    // An mpf is copied with the precision it already has, not rounded to the conversion precision.
    case Kind::Mpf: return mpf_value(v);
    default: return std::nullopt;
  }
}

std::optional<PyResult> mpf_binop(const PyValue& a, const PyValue& b, std::string_view op) {
  if (a.is(Kind::Complex) || b.is(Kind::Complex)) return std::nullopt;
  auto x = to_mpf(a);
  auto y = to_mpf(b);
  if (!x || !y) return std::unexpected(unsupported_operand_type(op));
  const mpfr_prec_t w = mpf_context().computing_precision();
  if (op == "**") return mpf_power(*x, *y, w);
  Mpf r(w);
  if (op == "+") {
    mpfr_add(r.get(), x->get(), y->get(), MPFR_RNDN);
  } else if (op == "-") {
    mpfr_sub(r.get(), x->get(), y->get(), MPFR_RNDN);
  } else if (op == "*") {
    mpfr_mul(r.get(), x->get(), y->get(), MPFR_RNDN);
  } else if (op == "/") {
    // MPFR would answer with an infinity or a NaN, where Python raises an error.
    if (mpfr_zero_p(y->get())) return std::unexpected(zero_division());
    mpfr_div(r.get(), x->get(), y->get(), MPFR_RNDN);
  } else {
    // Callers must pass one of the five operators handled here; another one stops the program
    // instead of returning an error.
    panic("mpf_binop: no operator " + std::string(op));
  }
  return finish_mpf(std::move(r));
}

PyValue finish_mpf(Mpf x) {
  const mpfr_prec_t p = mpf_context().precision();
  if (p < 54) return make_float(mpf_to_double(x));
  return make_mpf(mpf_to_precision(x, p));
}

Mpf mpf_to_precision(const Mpf& x, mpfr_prec_t bits) {
  Mpf r(x);
  // The precision rounded up to whole words: 164 bits occupy 192, so a target of 100 rounds, while
  // 117 bits occupy 128 and a target of 128 leaves the number alone. Zeros, infinities and NaNs
  // have no mantissa to round.
  const mpfr_prec_t held = (mpfr_get_prec(x.get()) + kWordBits - 1) / kWordBits * kWordBits;
  // MPFR rounds a carry past its largest exponent to an infinity of x's sign.
  if (mpfr_regular_p(x.get()) && held > bits) mpfr_prec_round(r.get(), bits, MPFR_RNDN);
  return r;
}

double mpf_to_double(const Mpf& x) {
  // MPFR would keep the sign of a negative zero. A tiny negative number that underflows is not
  // zero here and still gives -0.0.
  if (mpfr_zero_p(x.get())) return 0.0;
  // Correctly rounded, also where the result is a subnormal.
  return mpfr_get_d(x.get(), MPFR_RNDN);
}

PartialOrdering mpf_compare(const PyValue& a, const PyValue& b) {
  auto x = to_mpf(a);
  auto y = to_mpf(b);
  // The NaN tests must come before mpfr_cmp, which returns 0 for a NaN and would make it look
  // equal.
  if (!x || !y || mpfr_nan_p(x->get()) || mpfr_nan_p(y->get())) return std::nullopt;
  const int s = mpfr_cmp(x->get(), y->get());
  return s < 0 ? Ordering::Less : (s > 0 ? Ordering::Greater : Ordering::Equal);
}

PyValue mpf_neg(const PyValue& x) {
  // Works on a copy at the operand's own precision, so the sign change is exact and rounding is
  // left to finish_mpf.
  Mpf r(mpf_value(x));
  mpfr_neg(r.get(), r.get(), MPFR_RNDN);
  return finish_mpf(std::move(r));
}

PyValue mpf_abs(const PyValue& x) {
  Mpf r(mpf_value(x));
  mpfr_abs(r.get(), r.get(), MPFR_RNDN);
  return finish_mpf(std::move(r));
}

std::string mpf_repr(const Mpf& x) { return "mpf('" + float_repr(mpf_to_double(x)) + "')"; }

std::string MpfBox::repr() const { return mpf_repr(value); }
std::expected<double, PyError> MpfBox::to_float() const { return mpf_to_double(value); }
PyResult MpfBox::negate(const PyValue& self) const { return mpf_neg(self); }
PyResult MpfBox::absolute(const PyValue& self) const { return mpf_abs(self); }
std::optional<PyResult> MpfBox::binop(const PyValue& a, const PyValue& b, std::string_view op) const {
  return mpf_binop(a, b, op);
}
// An unordered result is empty and does not match Equal, so a NaN differs even from itself.
bool MpfBox::equals(const PyValue& a, const PyValue& b) const { return mpf_compare(a, b) == Ordering::Equal; }
PartialOrdering MpfBox::order(const PyValue& a, const PyValue& b) const { return mpf_compare(a, b); }

}  // namespace nuvo
