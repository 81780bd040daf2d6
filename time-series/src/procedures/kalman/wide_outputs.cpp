#include "procedures/kalman/wide_outputs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "procedures/trust_limits.h"

namespace time_series {

long double as_long_double(const WideReal& v) {
  if (v.is_zero()) return 0.0L;
  // Where v's 53 bits are a normal double (2^-1022 <= |v| < 2^1023: no
  // rounding carries past the largest), its nearest double is the same
  // number, with no scaling to take: the bounds take some ten values a step.
  const int e = v.binary_exponent();
  if (e >= -1021 && e <= 1023) return v.nearest_double();
  long exponent = 0;
  const double fraction = v.nearest_fraction(&exponent);
  return std::ldexp(static_cast<long double>(fraction), static_cast<int>(exponent));
}

double bound_as_double(long double error) {
  double bound = static_cast<double>(error);
  if (static_cast<long double>(bound) < error) bound = std::nextafter(bound, kInfinity);
  return bound;
}

double wide_output_lacking(const BoundedOutput& out, const WideReal& v, long double error, long bits) {
  if (std::isfinite(error) && std::fabs(out.value) < std::numeric_limits<double>::min()) {
    // The room half the spacing leaves beside the double's distance from
    // v; none where v lies on a midpoint, which only more bits tell from it.
    const long double distance = std::fabs(as_long_double(v.minus(WideReal(out.value, std::numeric_limits<double>::digits))));
    const long double room = 0.5L * kSubnormalSpacing - distance;
    if (room <= 0.0L) return static_cast<double>(bits);
    if (error <= room) return -kInfinity;
    return static_cast<double>(std::log2(error / room)) + 1.0;
  }
  const double lacking = own_value_lacking(std::span(&out, 1));
  const bool noise = lacking > 0.0 && out.error >= std::fabs(out.value);
  return noise ? std::max(lacking, static_cast<double>(bits)) : lacking;
}

void WideRun::add(const WideReal& v, long double error, double trusted) {
  const BoundedOutput out{v.nearest_double(), bound_as_double(error), 1, trusted};
  values.push_back(out.value);
  lacking = std::max(lacking, wide_output_lacking(out, v, error, bits));
}

}  // namespace time_series
