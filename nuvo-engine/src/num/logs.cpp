/*
 * Computes base-10 logarithms, ln(1 + x) and the real Lambert W function from bit operations,
 * fixed constants and the library's log, exp and sqrt. The two logarithms work alike: each splits
 * a power of two off its argument, takes the logarithm of the factor left near 1, and adds the
 * exponent's share back in a high and a low part. lambert_w instead picks a starting value by
 * region and refines it by iteration. The functions share no state and may be called in any order.
 */
#include "num/logs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace nuvo {

namespace {

// Sign, exponent and top 20 fraction bits, enough to sort arguments into ranges by integer
// comparison.
std::uint32_t high_word(double x) {
  return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32);
}

double with_high_word(double x, std::uint32_t hi) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  return std::bit_cast<double>((static_cast<std::uint64_t>(hi) << 32) |
                               (bits & 0xFFFFFFFFu));
}

}  // namespace

double log10_f64(double x) {
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  if (std::isnan(x) || std::isinf(x)) {
    if (std::isinf(x) && x < 0) return std::numeric_limits<double>::quiet_NaN();
    return x + x;
  }
  if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  // x is positive from here on, so the shift by 52 leaves the exponent field alone, with no sign
  // bit above it.
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  int k = 0;
  if ((bits >> 52) == 0) {  // subnormal: scale by 2^54
    x *= 18014398509481984.0;
    k -= 54;
    bits = std::bit_cast<std::uint64_t>(x);
  }
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFFull;
  double m = 0.0;
  // Below 1, m stays under 1 too, so the two terms never have opposite signs and cancel: 0.75
  // gives k = 0, m = 0.75, not k = -1, m = 1.5.
  if (x >= 1.0) {
    k += biased - 1023;  // m in [1, 2)
    m = std::bit_cast<double>(fraction | (std::uint64_t{1023} << 52));
  } else {
    k += biased - 1022;  // m in [0.5, 1)
    m = std::bit_cast<double>(fraction | (std::uint64_t{1022} << 52));
  }
  const double dk = static_cast<double>(k);
  return dk * 0.30102999566361177 + (std::log(m) * 0.4342944819032518 + dk * 3.694239077158931e-13);
}

double log1p_f64(double x) {
  // The zero bits at the end of ln2_hi make dk * ln2_hi exact for any exponent k; ln2_lo supplies
  // the rest.
  constexpr double ln2_hi = 6.93147180369123816490e-01;  // 0x3fe62e42 fee00000
  constexpr double ln2_lo = 1.90821492927058770002e-10;  // 0x3dea39ef 35793c76
  constexpr double Lp1 = 6.666666666666735130e-01;
  constexpr double Lp2 = 3.999999999940941908e-01;
  constexpr double Lp3 = 2.857142874366239149e-01;
  constexpr double Lp4 = 2.222219843214978396e-01;
  constexpr double Lp5 = 1.818357216161805012e-01;
  constexpr double Lp6 = 1.531383769920937332e-01;
  constexpr double Lp7 = 1.479819860511658591e-01;

  const std::int32_t hx = static_cast<std::int32_t>(high_word(x));
  const std::int32_t ax = hx & 0x7fffffff;

  double f = 0.0;
  double c = 0.0;
  std::int32_t hu = 0;
  int k = 1;
  // hx is signed, so every negative x also enters this branch.
  if (hx < 0x3FDA827A) {      // 1 + x < sqrt(2)
    if (ax >= 0x3ff00000) {   // x <= -1.0
      if (x == -1.0) return -std::numeric_limits<double>::infinity();
      return std::numeric_limits<double>::quiet_NaN();
    }
    if (ax < 0x3e200000) {    // |x| < 2^-29
      if (ax < 0x3c900000) return x;  // |x| < 2^-54
      return x - x * x * 0.5;
    }
    // Among negative x the signed high word grows with magnitude, so the second test admits x down
    // to about -0.29.
    if (hx > 0 || hx <= static_cast<std::int32_t>(0xbfd2bec4u)) {
      k = 0;  // sqrt(2)/2 <= 1 + x < sqrt(2)
      f = x;
      // Any nonzero value serves: it keeps f off the short path for hu == 0.
      hu = 1;
    }
  }
  if (hx >= 0x7ff00000) return x + x;  // +inf or NaN
  if (k != 0) {
    double u = 1.0 + x;
    hu = static_cast<std::int32_t>(high_word(u));
    k = (hu >> 20) - 1023;
    if (k < 54) {  // correction term for the rounding of 1 + x
      // Recovers what rounding lost in u, subtracting the larger operand first; dividing by u
      // turns it into a correction to ln(u).
      c = (k > 0) ? 1.0 - (u - x) : x - (u - 1.0);
      c /= u;
    } else {
      c = 0.0;
    }
    hu &= 0x000fffff;
    // Halving u from about sqrt(2) up keeps f small. For x = 2, u = 3 gives k = 1 and fraction
    // 0x80000, so k becomes 2, u 0.75 and f -0.25: 2 ln 2 + ln 0.75 = ln 3.
    if (hu < 0x6a09e) {
      u = with_high_word(u, static_cast<std::uint32_t>(hu) | 0x3ff00000u);  // normalise u
    } else {
      k += 1;
      u = with_high_word(u, static_cast<std::uint32_t>(hu) | 0x3fe00000u);  // normalise u/2
      hu = (0x00100000 - hu) >> 2;
    }
    f = u - 1.0;
  }
  const double hfsq = 0.5 * f * f;
  const double dk = static_cast<double>(k);
  if (hu == 0) {  // |f| < 2^-20
    if (f == 0.0) {
      if (k == 0) return 0.0;
      c += dk * ln2_lo;
      return dk * ln2_hi + c;
    }
    const double R = hfsq * (1.0 - 0.66666666666666666 * f);
    if (k == 0) return f - R;
    return dk * ln2_hi - ((R - (dk * ln2_lo + c)) - f);
  }
  // With s = f / (2 + f), ln(1 + f) is ln((1 + s) / (1 - s)), whose series has only odd powers of
  // s; hence the polynomial in z.
  const double s = f / (2.0 + f);
  const double z = s * s;
  const double R = z * (Lp1 + z * (Lp2 + z * (Lp3 + z * (Lp4 + z * (Lp5 + z * (Lp6 + z * Lp7))))));
  if (k == 0) return f - (hfsq - s * (hfsq + R));
  return dk * ln2_hi - ((hfsq - (s * (hfsq + R) + (dk * ln2_lo + c))) - f);
}

namespace {

// The branch-point series S(q) = -1 + q - q^2/3 + (11/72) q^3 - (43/540) q^4.
double branch_series(double q) {
  // q is +p for the principal branch and -p for the lower one.
  return (((-1.0 + q) + q * q / (-3.0)) + 0.1527777777777778 * q * q * q) +
         -0.07962962962962963 * q * q * q * q;
}

}  // namespace

std::expected<double, std::string> lambert_w(double x, bool lower) {
  if (std::isnan(x)) return std::unexpected(std::string("LambertW of NaN"));
  // e * x + 1, with the second constant adding the part of e a double cannot hold; it matters near
  // -1/e, where the sum cancels.
  const double t = (2.718281828459045 * x + 1.0) + 1.4456468917292502e-16 * x;
  if (t < 0.0) {
    // A slightly negative t is taken as rounding at the branch point, where both branches equal
    // -1.
    if (t >= -1.7763568394002505e-15) return -1.0;
    return std::unexpected(std::string("LambertW below -1/e has no real value"));
  }
  if (lower && x >= 0.0)
    return std::unexpected(
        std::string("the lower branch of LambertW is real only for -1/e <= x < 0"));
  if (x == 0.0) return 0.0;
  if (std::isinf(x)) return x;

  const double p = std::sqrt(2.0 * t);
  double w = 0.0;
  if (!lower) {
    // So near the branch point w + 1 is almost zero and the iteration would divide by it, so the
    // series is the answer.
    if (p < 0.001) return branch_series(p);
    if (p < 0.5) {
      w = branch_series(p);
    } else if (x < 3.0) {
      w = std::log(1.0 + x);
    } else {
      // x >= 3 makes l1 exceed 1, so l2 is defined and positive. For x = 10 the start is about
      // 1.83, against a root near 1.746.
      const double l1 = std::log(x);
      const double l2 = std::log(l1);
      w = l2 / l1 + (l1 - l2);
    }
  } else {
    if (p < 0.001) return branch_series(-p);
    if (p < 0.5) {
      w = branch_series(-p);
    } else {
      const double l1 = std::log(-x);
      const double l2 = std::log(-l1);
      w = l2 / l1 + (l1 - l2);
    }
  }

  // Halley's iteration on w * e^w - x; an unusable divisor leaves w as it was for the check after
  // the loop.
  for (int step = 0; step < 64; ++step) {
    const double m = std::exp(w);
    const double f = w * m - x;
    const double d = m * (w + 1.0) - (w + 2.0) * f / (2.0 * (w + 1.0));
    if (d == 0.0 || !std::isfinite(d)) break;
    const double s = f / d;
    w = w - s;
    // The step just applied is compared with |w| + 1, so the tolerance does not vanish when w is
    // near 0.
    if ((std::fabs(w) + 1.0) * 8.881784197001252e-16 >= std::fabs(s)) return w;
  }
  // A w that never met the step test still counts if it reproduces x closely; the 1e-300 floor
  // keeps the tolerance above zero for tiny x.
  if (std::isfinite(w) &&
      std::fabs(w * std::exp(w) - x) <= std::max(std::fabs(x), 1e-300) * 1e-13)
    return w;
  return std::unexpected(std::string("LambertW did not converge"));
}

}  // namespace nuvo
