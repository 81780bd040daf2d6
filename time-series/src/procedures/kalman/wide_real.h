#pragma once
// Real numbers with 256-bit significands and an exponent range far beyond the
// doubles', for closed forms evaluated once and rounded once: a result of
// additions, multiplications, divisions and square roots of positive doubles
// comes out correctly rounded (to a subnormal as well), unless it lies within
// about 2^-240 of a midpoint between two doubles without being one.
#include "pympf.h"

namespace time_series {

class WideReal {
 public:
  explicit WideReal(double v);

  friend WideReal operator+(const WideReal& a, const WideReal& b);
  friend WideReal operator*(const WideReal& a, const WideReal& b);
  friend WideReal operator/(const WideReal& a, const WideReal& b);
  friend WideReal sqrt(const WideReal& a);

  // The nearest double: infinite past the float range, subnormal or zero below it.
  double nearest_double() const;

 private:
  WideReal();
  nuvo::Mpf x_;
};

}  // namespace time_series
