#pragma once
// Error-free transformations: a sum or a product rounded to a double together
// with its exact rounding error, the building blocks of compensated sums and
// of values carried to about twice the double's digits.
#include <cmath>

namespace nuvo {

template <class T = double>
struct Rounded {
  T value, error;  // value + error is the exact result
};

// Knuth's two-sum: a + b rounded and its exact error, for any order of sizes;
// on doubles or on vectors of them, lane by lane (inlined into each target's
// clone of a vector loop).
template <class T>
[[gnu::always_inline]] inline Rounded<T> two_sum(const T& a, const T& b) {
  const T sum = a + b;
  const T b_part = sum - a;
  const T a_part = sum - b_part;
  return {sum, (a - a_part) + (b - b_part)};
}

// Dekker's fast two-sum: the same where |big| >= |small| (or big is 0).
inline Rounded<> fast_two_sum(double big, double small) {
  const double sum = big + small;
  return {sum, small - (sum - big)};
}

// Past this magnitude the split of a factor would overflow.
inline constexpr double kSplitLimit = 0x1p995;

// A double as two halves of 26 bits (Veltkamp), whose products are exact; on
// doubles or on vectors of them, lane by lane.
template <class T = double>
struct Halves {
  T high, low;
};
template <class T>
[[gnu::always_inline]] inline Halves<T> split(const T& v) {
  const T scaled = (0x1p27 + 1.0) * v;
  const T high = scaled - (scaled - v);
  return {high, v - high};
}

// Dekker's product: a * b rounded and its error, exact unless a factor is too
// large to split (the error is then 0) or the error falls below the normal
// range.
inline Rounded<> two_product(double a, double b) {
  const double product = a * b;
  if (!std::isfinite(product) || std::fabs(a) > kSplitLimit || std::fabs(b) > kSplitLimit) return {product, 0.0};
  const Halves x = split(a);
  const Halves y = split(b);
  return {product, ((x.high * y.high - product) + x.high * y.low + x.low * y.high) + x.low * y.low};
}

// Down to this product Dekker's error is exact, subnormal factors included:
// the factors' last places multiply to at least the smallest normal double,
// so no partial product underflows.
inline constexpr double kExactProductFloor = 0x1p-916;

// The same pair as two_product, bit for bit: one fused multiply-add where
// Dekker's error is exact (both are then the exact error, +0 where it is 0),
// Dekker's itself elsewhere. Fast only inlined into code built for the
// instruction (has_fma); elsewhere the multiply-add is a library call.
[[gnu::always_inline]] inline Rounded<> fused_two_product(double a, double b) {
  const double product = a * b;
  const double size = std::fabs(product);
  if (size >= kExactProductFloor && size <= 0x1.fffffffffffffp1023 && std::fabs(a) <= kSplitLimit &&
      std::fabs(b) <= kSplitLimit)
    return {product, __builtin_fma(a, b, -product)};
  return two_product(a, b);
}

// Whether this processor has the fused multiply-add instruction.
inline bool has_fma() {
  static const bool present = __builtin_cpu_supports("fma");
  return present;
}

}  // namespace nuvo
