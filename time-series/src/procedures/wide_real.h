#pragma once
// Real numbers in the engine's multiprecision float at a precision the
// caller chooses, with an exponent range far beyond the doubles'. Two uses:
// closed forms evaluated once and rounded once (the steady states' fixed
// points, at 256 bits: a result of additions, multiplications, divisions and
// square roots of positive doubles comes out correctly rounded, subnormals
// included, unless it lies within about 2^-240 of a midpoint between two
// doubles without being one), and the rare recursion whose error bound a
// compensated state (carried_state.h) cannot bring down, with the same
// operations as that state (plus, minus, times, value). Every operation
// rounds once at the precision of its left operand, and a value knows
// whether any operation that made it rounded. A recursion of many
// operations a step (a Kalman run) writes them in place instead, into
// values it holds: a new value would take an allocation an operation.
#include "procedures/series_frame.h"
#include "pympf.h"

namespace time_series {

class WideReal {
 public:
  static constexpr long kClosedFormBits = 256;

  explicit WideReal(double v, long bits = kClosedFormBits) : x_(bits) { set(v); }
  WideReal(const WideReal& other) = default;
  WideReal(WideReal&& other) noexcept = default;
  WideReal& operator=(const WideReal& other) {
    mpfr_set_prec(x_.get(), mpfr_get_prec(other.x_.get()));
    set(other);
    return *this;
  }
  WideReal& operator=(WideReal&& other) noexcept {
    mpfr_swap(x_.get(), other.x_.get());
    exact_ = other.exact_;
    return *this;
  }

  // pi and log 2 at `bits` bits, each rounded once.
  static WideReal pi(long bits) { return constant(mpfr_const_pi, bits); }
  static WideReal log_two(long bits) { return constant(mpfr_const_log2, bits); }

  WideReal plus(const WideReal& other) const {
    return alike([&](WideReal& sum) { sum.set_sum(*this, other); });
  }
  WideReal minus(const WideReal& other) const {
    return alike([&](WideReal& difference) { difference.set_difference(*this, other); });
  }
  WideReal times(const WideReal& k) const {
    return alike([&](WideReal& product) { product.set_product(*this, k); });
  }
  WideReal times(double k) const {
    return alike([&](WideReal& product) { product.set_product(*this, k); });
  }
  WideReal divided_by(const WideReal& d) const {
    return alike([&](WideReal& quotient) { quotient.set_quotient(*this, d); });
  }
  WideReal square_root() const {
    return alike([&](WideReal& root) { root.set_square_root(*this); });
  }
  // 2^exponent times this, exactly.
  WideReal scaled(long exponent) const {
    return alike([&](WideReal& result) { result.set_scaled(*this, exponent); });
  }

  // In place, inline (a Kalman step takes some 40 of them): each writes the
  // result into this value, rounded once at this value's own precision,
  // whatever the operands' (an operand may be this value itself).
  void set(double v) { made(mpfr_set_d(x_.get(), v, MPFR_RNDN)); }
  void set(const WideReal& a) { made(mpfr_set(x_.get(), a.x_.get(), MPFR_RNDN), a); }
  void set_sum(const WideReal& a, const WideReal& b) {
    made(mpfr_add(x_.get(), a.x_.get(), b.x_.get(), MPFR_RNDN), a, b);
  }
  void set_difference(const WideReal& a, const WideReal& b) {
    made(mpfr_sub(x_.get(), a.x_.get(), b.x_.get(), MPFR_RNDN), a, b);
  }
  void set_product(const WideReal& a, const WideReal& b) {
    made(mpfr_mul(x_.get(), a.x_.get(), b.x_.get(), MPFR_RNDN), a, b);
  }
  void set_product(const WideReal& a, double k) { made(mpfr_mul_d(x_.get(), a.x_.get(), k, MPFR_RNDN), a); }
  // n a, for a whole n.
  void set_multiple(const WideReal& a, long n) { made(mpfr_mul_si(x_.get(), a.x_.get(), n, MPFR_RNDN), a); }
  void set_square(const WideReal& a) { made(mpfr_sqr(x_.get(), a.x_.get(), MPFR_RNDN), a); }
  void set_quotient(const WideReal& a, const WideReal& b) {
    made(mpfr_div(x_.get(), a.x_.get(), b.x_.get(), MPFR_RNDN), a, b);
  }
  void set_square_root(const WideReal& a) { made(mpfr_sqrt(x_.get(), a.x_.get(), MPFR_RNDN), a); }
  // The natural logarithm.
  void set_log(const WideReal& a) { made(mpfr_log(x_.get(), a.x_.get(), MPFR_RNDN), a); }
  // a b + c with the one rounding of the whole.
  void set_product_plus(const WideReal& a, const WideReal& b, const WideReal& c) {
    made(mpfr_fma(x_.get(), a.x_.get(), b.x_.get(), c.x_.get(), MPFR_RNDN), a, b, c);
  }
  // 2^exponent a: exact where this value holds a's bits.
  void set_scaled(const WideReal& a, long exponent) {
    made(mpfr_mul_2si(x_.get(), a.x_.get(), exponent, MPFR_RNDN), a);
  }

  WideReal& operator+=(const WideReal& b) { set_sum(*this, b); return *this; }
  WideReal& operator-=(const WideReal& b) { set_difference(*this, b); return *this; }
  WideReal& operator*=(const WideReal& b) { set_product(*this, b); return *this; }
  WideReal& operator/=(const WideReal& b) { set_quotient(*this, b); return *this; }
  WideReal& operator+=(double b) {
    made(mpfr_add_d(x_.get(), x_.get(), b, MPFR_RNDN), *this);
    return *this;
  }
  WideReal& operator-=(double b) {
    made(mpfr_sub_d(x_.get(), x_.get(), b, MPFR_RNDN), *this);
    return *this;
  }
  // this + a b with the one rounding of the whole.
  void add_product(const WideReal& a, const WideReal& b) { set_product_plus(a, b, *this); }
  void scale(long exponent) { set_scaled(*this, exponent); }
  void negate() { made(mpfr_neg(x_.get(), x_.get(), MPFR_RNDN), *this); }

  bool is_zero() const { return mpfr_zero_p(x_.get()) != 0; }
  // Whether the value is at most v (a NaN counts as at most).
  bool at_most(double v) const { return mpfr_cmp_d(x_.get(), v) <= 0; }
  // The fewest bits that hold the value exactly.
  long significant_bits() const { return mpfr_min_prec(x_.get()); }
  // The value as f 2^exponent, f in [1/2, 1) rounded to its nearest
  // double (f and exponent 0 for 0).
  double nearest_fraction(long* exponent) const { return mpfr_get_d_2exp(exponent, x_.get(), MPFR_RNDN); }

  // The nearest double: infinite past the float range, subnormal or zero
  // below it; the same by the name the recursions' states share.
  double nearest_double() const { return mpfr_get_d(x_.get(), MPFR_RNDN); }
  double value() const { return nearest_double(); }

  // Whether the value is exact: nothing that made it rounded.
  bool exact() const { return exact_; }
  // e with 2^(e-1) <= |value| < 2^e; 0 for 0 and a value past the range.
  int binary_exponent() const { return mpfr_regular_p(x_.get()) ? static_cast<int>(mpfr_get_exp(x_.get())) : 0; }

 private:
  struct Unset {};
  WideReal(Unset, long bits) : x_(bits) {}
  // A new value at this one's precision, as `set` makes it.
  template <class Set>
  WideReal alike(const Set& set) const {
    WideReal result(Unset{}, mpfr_get_prec(x_.get()));
    set(result);
    return result;
  }
  static WideReal constant(int (*make)(mpfr_ptr, mpfr_rnd_t), long bits) {
    WideReal result(Unset{}, bits);
    result.made(make(result.x_.get(), MPFR_RNDN));
    return result;
  }
  // The result of an operation whose rounding was `ternary` (MPFR's: 0 where
  // exact) on `operands`: their exactness is read after the operation (one
  // may be this value, whose flag it has not written), and only where it
  // did not round.
  template <class... Operands>
  void made(int ternary, const Operands&... operands) {
    exact_ = ternary == 0 && (operands.exact_ && ...);
  }
  nuvo::Mpf x_;
  bool exact_ = true;
};

inline WideReal operator+(const WideReal& a, const WideReal& b) { return a.plus(b); }
inline WideReal operator*(const WideReal& a, const WideReal& b) { return a.times(b); }
inline WideReal operator/(const WideReal& a, const WideReal& b) { return a.divided_by(b); }
inline WideReal sqrt(const WideReal& a) { return a.square_root(); }

// A state on the series' level computed in `frame`, back in the series' unit
// and plus its level, rounded once to a double (scaling by a power of two is
// exact in MPFR's exponent range).
inline double on_level_back(const WideReal& state, SeriesFrame frame) {
  return state.scaled(frame.exponent).plus(WideReal(frame.level, 64)).nearest_double();
}

// A state of the unit's `power` computed in `frame`, back in the series'
// unit, rounded once to a double.
inline double unit_back(const WideReal& state, SeriesFrame frame, int power = 1) {
  return state.scaled(power * frame.exponent).nearest_double();
}

}  // namespace time_series
