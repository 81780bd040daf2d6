/*
 * Carries a smoothing recursion on MPFR numbers that each hold their own precision. Sums,
 * differences and products are new states at the left operand's precision, so a run keeps its bits
 * while its state stays on the left.
 */
#include "procedures/exponential_smoothing/wide_state.h"

namespace time_series {

WideState::WideState(long bits) : x_(bits) {}

WideState::WideState(double value, long bits) : x_(bits) { mpfr_set_d(x_.get(), value, MPFR_RNDN); }

WideState& WideState::operator=(const WideState& other) {
  // Setting the precision discards the old number, so it has to come before the copy; the target
  // takes on the source's bits.
  mpfr_set_prec(x_.get(), mpfr_get_prec(other.x_.get()));
  mpfr_set(x_.get(), other.x_.get(), MPFR_RNDN);
  return *this;
}

WideState& WideState::operator=(WideState&& other) noexcept {
  mpfr_swap(x_.get(), other.x_.get());
  return *this;
}

double WideState::value() const { return mpfr_get_d(x_.get(), MPFR_RNDN); }

WideState WideState::plus(const WideState& other) const {
  WideState sum(mpfr_get_prec(x_.get()));
  mpfr_add(sum.x_.get(), x_.get(), other.x_.get(), MPFR_RNDN);
  return sum;
}

WideState WideState::minus(const WideState& other) const {
  WideState difference(mpfr_get_prec(x_.get()));
  mpfr_sub(difference.x_.get(), x_.get(), other.x_.get(), MPFR_RNDN);
  return difference;
}

WideState WideState::times(double k) const {
  WideState product(mpfr_get_prec(x_.get()));
  mpfr_mul_d(product.x_.get(), x_.get(), k, MPFR_RNDN);
  return product;
}

WideState WideState::times(const WideState& k) const {
  WideState product(mpfr_get_prec(x_.get()));
  mpfr_mul(product.x_.get(), x_.get(), k.x_.get(), MPFR_RNDN);
  return product;
}

double WideState::on_level_back(SeriesFrame frame) const {
  // Scaling by a power of two is exact here: the exponent range is MPFR's.
  WideState back(mpfr_get_prec(x_.get()));
  // Scale first, since the level is already in the series' unit: 0.5 with exponent 3 and level 100
  // gives 4 + 100 = 104.
  mpfr_mul_2si(back.x_.get(), x_.get(), frame.exponent, MPFR_RNDN);
  mpfr_add_d(back.x_.get(), back.x_.get(), frame.level, MPFR_RNDN);
  return back.value();
}

WideState WideState::power_sum(double phi, long h, long bits) {
  WideState sum(0.0, bits);
  WideState power(1.0, bits);
  // With phi 0.5 and h 3 the sum is 0.5 + 0.25 + 0.125 = 0.875; an h below 1 leaves it 0.
  for (long i = 1; i <= h; ++i) {
    power = power.times(phi);
    sum = sum.plus(power);
  }
  return sum;
}

}  // namespace time_series
