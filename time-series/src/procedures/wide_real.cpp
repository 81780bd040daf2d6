/*
 * Builds and assigns multiprecision values, makes the two constants, and turns a state computed in
 * a series frame back into a double. Each MPFR call that may round passes its result through made,
 * which records exactness; assignment copies that flag.
 */
#include "procedures/wide_real.h"

namespace time_series {

WideReal::WideReal(double v, long bits) : x_(bits) { made(mpfr_set_d(x_.get(), v, MPFR_RNDN)); }

WideReal& WideReal::operator=(const WideReal& other) {
  // Taking the source's precision first lets mpfr_set copy without rounding.
  mpfr_set_prec(x_.get(), mpfr_get_prec(other.x_.get()));
  mpfr_set(x_.get(), other.x_.get(), MPFR_RNDN);
  exact_ = other.exact_;
  return *this;
}

WideReal& WideReal::operator=(WideReal&& other) noexcept {
  mpfr_swap(x_.get(), other.x_.get());
  exact_ = other.exact_;
  return *this;
}

WideReal WideReal::pi(long bits) {
  WideReal result(Unset{}, bits);
  result.made(mpfr_const_pi(result.x_.get(), MPFR_RNDN));
  return result;
}

WideReal WideReal::log_two(long bits) {
  WideReal result(Unset{}, bits);
  result.made(mpfr_const_log2(result.x_.get(), MPFR_RNDN));
  return result;
}

int WideReal::binary_exponent() const {
  return mpfr_regular_p(x_.get()) ? static_cast<int>(mpfr_get_exp(x_.get())) : 0;
}

// With level 3 and exponent 2, a state of 0.5 becomes 0.5 * 4 + 3 = 5.
double on_level_back(const WideReal& state, SeriesFrame frame) {
  // Scaling by a power of two is exact here: the exponent range is MPFR's.
  return state.scaled(frame.exponent).plus(WideReal(frame.level, 64)).nearest_double();
}

double unit_back(const WideReal& state, SeriesFrame frame, int power) {
  return state.scaled(power * frame.exponent).nearest_double();
}

}  // namespace time_series
