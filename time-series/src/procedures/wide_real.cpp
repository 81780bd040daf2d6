#include "procedures/wide_real.h"

namespace time_series {

WideReal::WideReal(Unset, long bits) : x_(bits) {}

WideReal WideReal::unset_alike() const { return WideReal(Unset{}, mpfr_get_prec(x_.get())); }

WideReal::WideReal(double v, long bits) : x_(bits) { made(mpfr_set_d(x_.get(), v, MPFR_RNDN)); }

WideReal& WideReal::operator=(const WideReal& other) {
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

WideReal WideReal::plus(const WideReal& other) const {
  WideReal sum = unset_alike();
  sum.set_sum(*this, other);
  return sum;
}

WideReal WideReal::minus(const WideReal& other) const {
  WideReal difference = unset_alike();
  difference.set_difference(*this, other);
  return difference;
}

WideReal WideReal::times(const WideReal& k) const {
  WideReal product = unset_alike();
  product.set_product(*this, k);
  return product;
}

WideReal WideReal::times(double k) const {
  WideReal product = unset_alike();
  product.set_product(*this, k);
  return product;
}

WideReal WideReal::divided_by(const WideReal& d) const {
  WideReal quotient = unset_alike();
  quotient.set_quotient(*this, d);
  return quotient;
}

WideReal WideReal::square_root() const {
  WideReal root = unset_alike();
  root.set_square_root(*this);
  return root;
}

WideReal WideReal::scaled(long exponent) const {
  WideReal result = unset_alike();
  result.set_scaled(*this, exponent);
  return result;
}

double WideReal::nearest_double() const { return mpfr_get_d(x_.get(), MPFR_RNDN); }

int WideReal::binary_exponent() const {
  return mpfr_regular_p(x_.get()) ? static_cast<int>(mpfr_get_exp(x_.get())) : 0;
}

double WideReal::error() const { return minus(WideReal(nearest_double(), 64)).nearest_double(); }

double on_level_back(const WideReal& state, SeriesFrame frame) {
  // Scaling by a power of two is exact here: the exponent range is MPFR's.
  return state.scaled(frame.exponent).plus(WideReal(frame.level, 64)).nearest_double();
}

double unit_back(const WideReal& state, SeriesFrame frame, int power) {
  return state.scaled(power * frame.exponent).nearest_double();
}

}  // namespace time_series
