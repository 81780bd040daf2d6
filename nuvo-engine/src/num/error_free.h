#pragma once
// Error-free transformations: a sum or a product rounded to a double together
// with its exact rounding error, the building blocks of compensated sums and
// of values carried to about twice the double's digits.
#include <cmath>

namespace nuvo {

struct Rounded {
  double value, error;  // value + error is the exact result
};

// Knuth's two-sum: a + b rounded and its exact error, for any order of sizes.
inline Rounded two_sum(double a, double b) {
  const double sum = a + b;
  const double b_part = sum - a;
  const double a_part = sum - b_part;
  return {sum, (a - a_part) + (b - b_part)};
}

// Past this magnitude the split of a factor would overflow.
inline constexpr double kSplitLimit = 0x1p995;

// A double as two halves of 26 bits (Veltkamp), whose products are exact.
struct Halves {
  double high, low;
};
inline Halves split(double v) {
  const double scaled = (0x1p27 + 1.0) * v;
  const double high = scaled - (scaled - v);
  return {high, v - high};
}

// Dekker's product: a * b rounded and its error, exact unless a factor is too
// large to split (the error is then 0) or the error falls below the normal
// range.
inline Rounded two_product(double a, double b) {
  const double product = a * b;
  if (!std::isfinite(product) || std::fabs(a) > kSplitLimit || std::fabs(b) > kSplitLimit) return {product, 0.0};
  const Halves x = split(a);
  const Halves y = split(b);
  return {product, ((x.high * y.high - product) + x.high * y.low + x.low * y.high) + x.low * y.low};
}

}  // namespace nuvo
