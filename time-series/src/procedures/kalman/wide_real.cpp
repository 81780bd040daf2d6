/*
 * Does its arithmetic through MPFR at a fixed 256 bits: each operator makes a fresh result, rounds
 * once into it to nearest, and leaves its operands as they were.
 */
#include "procedures/kalman/wide_real.h"

namespace time_series {

namespace {

constexpr mpfr_prec_t kBits = 256;

}  // namespace

WideReal::WideReal() : x_(kBits) {}

// Exact for a finite `v`, since a double's 53 bits fit in 256.
WideReal::WideReal(double v) : x_(kBits) { mpfr_set_d(x_.get(), v, MPFR_RNDN); }

WideReal operator+(const WideReal& a, const WideReal& b) {
  WideReal sum;
  mpfr_add(sum.x_.get(), a.x_.get(), b.x_.get(), MPFR_RNDN);
  return sum;
}

WideReal operator*(const WideReal& a, const WideReal& b) {
  WideReal product;
  mpfr_mul(product.x_.get(), a.x_.get(), b.x_.get(), MPFR_RNDN);
  return product;
}

WideReal operator/(const WideReal& a, const WideReal& b) {
  WideReal quotient;
  // A zero divisor yields an infinity, or NaN for 0/0.
  mpfr_div(quotient.x_.get(), a.x_.get(), b.x_.get(), MPFR_RNDN);
  return quotient;
}

WideReal sqrt(const WideReal& a) {
  WideReal root;
  mpfr_sqrt(root.x_.get(), a.x_.get(), MPFR_RNDN);
  return root;
}

double WideReal::nearest_double() const { return mpfr_get_d(x_.get(), MPFR_RNDN); }

}  // namespace time_series
