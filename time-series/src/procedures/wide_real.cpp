#include "procedures/wide_real.h"

#include <cmath>
#include <limits>

namespace time_series {

WideReal::WideReal(Unset, long bits) : x_(bits) {}

WideReal::WideReal(double v, long bits) : x_(bits) { made(mpfr_set_d(x_.get(), v, MPFR_RNDN), true); }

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

WideReal WideReal::plus(const WideReal& other) const {
  WideReal sum(Unset{}, mpfr_get_prec(x_.get()));
  sum.made(mpfr_add(sum.x_.get(), x_.get(), other.x_.get(), MPFR_RNDN), exact_ && other.exact_);
  return sum;
}

WideReal WideReal::minus(const WideReal& other) const {
  WideReal difference(Unset{}, mpfr_get_prec(x_.get()));
  difference.made(mpfr_sub(difference.x_.get(), x_.get(), other.x_.get(), MPFR_RNDN), exact_ && other.exact_);
  return difference;
}

WideReal WideReal::times(const WideReal& k) const {
  WideReal product(Unset{}, mpfr_get_prec(x_.get()));
  product.made(mpfr_mul(product.x_.get(), x_.get(), k.x_.get(), MPFR_RNDN), exact_ && k.exact_);
  return product;
}

WideReal WideReal::times(double k) const {
  WideReal product(Unset{}, mpfr_get_prec(x_.get()));
  product.made(mpfr_mul_d(product.x_.get(), x_.get(), k, MPFR_RNDN), exact_);
  return product;
}

WideReal WideReal::divided_by(const WideReal& d) const {
  WideReal quotient(Unset{}, mpfr_get_prec(x_.get()));
  quotient.made(mpfr_div(quotient.x_.get(), x_.get(), d.x_.get(), MPFR_RNDN), exact_ && d.exact_);
  return quotient;
}

WideReal WideReal::square_root() const {
  WideReal root(Unset{}, mpfr_get_prec(x_.get()));
  root.made(mpfr_sqrt(root.x_.get(), x_.get(), MPFR_RNDN), exact_);
  return root;
}

WideReal WideReal::scaled(long exponent) const {
  WideReal result(Unset{}, mpfr_get_prec(x_.get()));
  result.made(mpfr_mul_2si(result.x_.get(), x_.get(), exponent, MPFR_RNDN), exact_);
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

bool rounds_alike_within(const WideReal& value, double rounded, double error) {
  if (!std::isfinite(rounded)) return false;
  // The half spacing of the doubles next to `rounded`, the smaller side's
  // where it is a power of two, as 2^half; distances in units of it, each
  // rounded once more (the factor covers that rounding).
  const double magnitude = std::fabs(rounded);
  const int half = magnitude < std::numeric_limits<double>::min() ? -1075 : std::ilogb(magnitude) - 54;
  const double distance = std::fabs(value.minus(WideReal(rounded, 64)).scaled(-half).nearest_double());
  constexpr double kCover = 1.0 + 0x1p-50;
  return kCover * (distance + std::ldexp(error, -half)) < 1.0;
}

WideReal power_sum(double phi, long h, long bits) {
  WideReal sum(0.0, bits);
  WideReal power(1.0, bits);
  for (long i = 1; i <= h; ++i) {
    power = power.times(phi);
    sum = sum.plus(power);
  }
  return sum;
}

}  // namespace time_series
