#include "procedures/kalman/constant_velocity_fixed_point.h"

#include <cmath>

namespace time_series {

namespace {

// Beyond 2^+-kLimitExponent the limits of the formulas hold to the last bit.
constexpr int kLimitExponent = 500;

}  // namespace

CvFixedPoint cv_fixed_point(double dt, double q, double r) {
  // lambda = m * 2^e with m in (1/8, 4) and e even, from the mantissas
  // (three roundings) and the exponents (exact).
  int q_exponent = 0;
  int r_exponent = 0;
  int dt_exponent = 0;
  double q_mantissa = std::frexp(q, &q_exponent);
  const double r_mantissa = std::frexp(r, &r_exponent);
  const double dt_mantissa = std::frexp(dt, &dt_exponent);
  if ((q_exponent - r_exponent) % 2 != 0) {
    q_mantissa *= 2.0;
    --q_exponent;
  }
  const int ratio_root_exponent = (q_exponent - r_exponent) / 2;
  const double ratio_root = std::sqrt(q_mantissa / r_mantissa);
  double m = dt_mantissa * dt_mantissa * ratio_root;
  int e = 2 * dt_exponent + ratio_root_exponent;
  if (e % 2 != 0) {
    m *= 2.0;
    --e;
  }
  if (e < -kLimitExponent) {
    // lambda near 0: k_position = sqrt(2 lambda), k_velocity = lambda / dt =
    // dt sqrt(q / r), and the variance r sqrt(2 lambda).
    const double k_position = std::ldexp(std::sqrt(2.0 * m), e / 2);
    const double k_velocity = std::ldexp(dt_mantissa * ratio_root, dt_exponent + ratio_root_exponent);
    return {k_position, k_velocity, r * k_position};
  }
  if (e > kLimitExponent) {
    // lambda past any scale: k_position = 1, k_velocity = 2 / dt, and the
    // variance r lambda^2 / 4 = q dt^4 / 4.
    return {1.0, 2.0 / dt, std::ldexp(r_mantissa * (m * m / 4.0), r_exponent + 2 * e)};
  }
  const double lambda = std::ldexp(m, e);
  const double s = std::sqrt(lambda) * std::sqrt(lambda + 8.0);
  const double u = lambda + s;
  const double w = u + 4.0;
  return {(u / w) * ((u + 8.0) / w), (4.0 * lambda / w) / dt, r * ((u / 4.0) * ((u + 8.0) / 4.0))};
}

}  // namespace time_series
