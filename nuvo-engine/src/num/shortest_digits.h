#pragma once
// The shortest decimal that reads back as a given double: the digits repr
// prints. Among the shortest decimals that round to the double it is the one
// nearest to it, ties to an even last digit, so it is the same decimal that
// any correct shortest conversion (std::to_chars among them) finds.
#include <cstdint>

namespace nuvo {

// significand * 10^exponent, the significand without trailing zeros.
struct ShortestDecimal {
  std::uint64_t significand;
  int exponent;
};

// For a positive finite double (nonzero).
ShortestDecimal shortest_decimal(double x);

}  // namespace nuvo
