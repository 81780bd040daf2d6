#include "procedures/kalman/wide_outputs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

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

bool same_twelve_digits(double a, double b) {
  // 12 significant digits, correctly rounded: 11 after the point.
  const auto digits = [](double x) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::scientific, 11).ptr;
    return std::string(text.data(), end);
  };
  return digits(a) == digits(b);
}

bool WideOutputs::add(const WideReal& value, long double error, Written written) {
  const mpfr_srcptr v = value.number();
  values_.push_back(mpfr_get_d(v, MPFR_RNDN));
  if (!std::isfinite(error)) {
    decided_ = false;
    lacking_ = std::numeric_limits<double>::infinity();
    return false;
  }
  mpfr_set_ld(error_.get(), error, MPFR_RNDU);
  return judge(v, written);
}

bool WideOutputs::judge(mpfr_srcptr v, Written written) {
  // v less and plus its error, each rounded outwards; rounding to nearest
  // never decreases, so every value between them rounds between their
  // doubles.
  mpfr_sub(low_.get(), v, error_.get(), MPFR_RNDD);
  mpfr_add(high_.get(), v, error_.get(), MPFR_RNDU);
  const double low = mpfr_get_d(low_.get(), MPFR_RNDN), high = mpfr_get_d(high_.get(), MPFR_RNDN);
  if (low == high || (written == Written::kTwelveDigits && same_twelve_digits(low, high))) return true;
  decided_ = false;
  lacking_ = std::max(lacking_, bits_short(v));
  return false;
}

double WideOutputs::bits_short(mpfr_srcptr v) {
  // An error as large as the value itself leaves the run unable to place
  // it (a value the run's terms cancelled to its noise): its distance to a
  // midpoint says nothing of the bits it lacks. As many bits again, or as
  // many as bring the error below the spacing of the subnormals, whichever
  // is fewer.
  if (mpfr_cmpabs(error_.get(), v) >= 0) {
    const long below_spacing = mpfr_get_exp(error_.get()) - kSpacingExponent;
    return static_cast<double>(std::min(bits_, below_spacing)) + kLackingRoom;
  }
  constexpr double kLargest = std::numeric_limits<double>::max();
  // Rounding to nearest is symmetric about 0: the midpoints beside the
  // magnitude of v's double, halfway to the doubles on either side (past
  // the largest, halfway to 2^1024), each signed as v and formed exactly.
  const double magnitude = std::fabs(mpfr_get_d(v, MPFR_RNDN));
  const bool negative = mpfr_signbit(v) != 0;
  // v's distance from the midpoint `gap` / 2 from the magnitude (gap
  // signed), rounded down, written to `distance`.
  const auto distance_to = [&](double base, double gap, mpfr_ptr distance) {
    mpfr_set_d(midpoint_.get(), gap, MPFR_RNDN);
    mpfr_div_2ui(midpoint_.get(), midpoint_.get(), 1, MPFR_RNDN);
    mpfr_add_d(midpoint_.get(), midpoint_.get(), base, MPFR_RNDN);
    if (negative) mpfr_neg(midpoint_.get(), midpoint_.get(), MPFR_RNDN);
    mpfr_sub(distance, v, midpoint_.get(), MPFR_RNDZ);
    mpfr_abs(distance, distance, MPFR_RNDN);
  };
  const double largest_gap = std::ldexp(1.0, 971);
  if (std::isinf(magnitude)) {
    distance_to(kLargest, largest_gap, low_.get());
  } else {
    distance_to(magnitude, magnitude == kLargest ? largest_gap : std::nextafter(magnitude, kInfinity) - magnitude,
                low_.get());
    if (magnitude > 0.0) {
      distance_to(magnitude, std::nextafter(magnitude, 0.0) - magnitude, high_.get());
      mpfr_min(low_.get(), low_.get(), high_.get(), MPFR_RNDN);
    }
  }
  // On a midpoint the run cannot tell how far off the exact value lies (its
  // own rounding may have put it there): as many bits again.
  if (mpfr_zero_p(low_.get())) return static_cast<double>(bits_);
  // error / distance = f 2^e with f in [1/2, 1): its log2 rounded up is e,
  // or e - 1 where f is 1/2.
  mpfr_div(high_.get(), error_.get(), low_.get(), MPFR_RNDU);
  const long e = mpfr_get_exp(high_.get());
  const bool power_of_two = mpfr_cmp_ui_2exp(high_.get(), 1, e - 1) == 0;
  return static_cast<double>(std::max(0L, power_of_two ? e - 1 : e)) + kLackingRoom;
}

}  // namespace time_series
