#pragma once
// The numbers on which a smoothing or Kalman recursion's answer is trusted,
// each written once with its reason: the smoothing bounds
// (exponential_smoothing/rounding_bound.h), the Kalman ones
// (kalman/local_level_bound.h, kalman/constant_velocity_bound.h) and the
// wide runs all take them from here.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace time_series {

// An error no bound holds, in a bound's own number type (doubles, or long
// double where a multiprecision run's roundings lie below the doubles' range).
template <class Real>
inline constexpr Real kInfinityOf = std::numeric_limits<Real>::infinity();
inline constexpr double kInfinity = kInfinityOf<double>;

// The absolute error of a result that falls below the normal range: the
// spacing of the subnormals, and its power of two.
inline constexpr double kSubnormalSpacing = std::numeric_limits<double>::denorm_min();
inline constexpr int kSpacingExponent = std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits;

// An output stands where its bound holds it within this of its value
// (relative): far below the 1e-9 an answer promises, so a pessimistic bound
// still leaves room; a steady state stands within it of its fixed point.
inline constexpr double kTrustedError = 1e-12;

// Whether a bound trusts an output on its own value: its error within
// `tolerance` (kTrustedError, or the 1e-9 a plain sum of squares promises)
// of the output itself, or a bound that proves the output exactly 0 (an
// output of 0 that nothing rounded). An output lost to cancellation, or one
// below the normal range, is not trusted here and takes the next rung, which
// holds more of its digits (the ladder's `own_value_lacking` lets
// a subnormal one stand within half the spacing there). One past the float
// range never stands, whatever its bound: a wider run says whether the
// exact value lies there too.
inline bool trusted_on_own_value(double value, double error, double tolerance = kTrustedError) {
  return std::isfinite(value) && (error <= tolerance * std::fabs(value) || (value == 0.0 && error == 0.0));
}

// The rounding of one double operation, relative, as every bound on a run
// in doubles takes it: twice the unit roundoff, which leaves room for the
// second-order terms a bound leaves out and for the roundings of the bound
// itself (some ten of 2^-53 each, over a bound of a few terms).
inline constexpr double kDoubleRounding = 0x1p-52;

// The room a bound of a few terms keeps for its own roundings (some ten of
// 2^-53 each) and for the second-order terms it leaves out.
inline constexpr double kBoundRoom = 1.0 + 0x1p-20;

// Bits that hold the parts of a step on doubles whole: a double lies
// between 2^-1074 and 2^1024, so any two lie within 2,098 bits of one
// another, and a product of such parts within some 2,200.
inline constexpr long kWholeDoubleBits = 2200;

// Whether every (computed, fixed point) pair of a steady state agrees: the
// computed value trusted on the fixed point's own value, its error their
// distance, so a NaN or an infinity never agrees and a fixed point of 0
// only with 0. A steady state computed in doubles keeps its last bits where
// it agrees; elsewhere the fixed point in closed form answers.
inline bool agrees_with_fixed_point(std::initializer_list<std::pair<double, double>> computed_and_fixed) {
  return std::ranges::all_of(computed_and_fixed, [](const std::pair<double, double>& pair) {
    return trusted_on_own_value(pair.second, std::fabs(pair.first - pair.second));
  });
}

// A bound, rounded up by `operations` roundings of its own (each within the
// unit roundoff), and infinite rather than NaN (an infinite error times a
// zero). A NaN is rare: a branch, which the step's chain of bounds passes
// at once, rather than a select, which it waits for.
template <class Real>
[[gnu::always_inline]] inline Real rounded_up(Real bound, int operations) {
  const Real up = bound * (Real(1) + Real(operations) * Real(kDoubleRounding));
  if (__builtin_expect_with_probability(std::isnan(up), false, 1.0)) return kInfinityOf<Real>;
  return up;
}

}  // namespace time_series
