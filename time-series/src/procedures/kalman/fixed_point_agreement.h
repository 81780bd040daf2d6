#pragma once
// A steady state computed by the plain arithmetic (an iteration, a root
// formula in doubles) stands where it lies at the fixed point: there it keeps
// its last bits, and elsewhere the fixed point in closed form answers.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "procedures/trust_limits.h"

namespace time_series {

// Whether every (computed, fixed point) pair agrees: |computed - fixed| <=
// kTrustedError * |fixed|, so a NaN or an infinity never agrees and a
// fixed point of 0 only with 0.
inline bool agrees_with_fixed_point(std::initializer_list<std::pair<double, double>> computed_and_fixed) {
  return std::ranges::all_of(computed_and_fixed, [](const std::pair<double, double>& pair) {
    const auto [computed, fixed] = pair;
    return std::fabs(computed - fixed) <= kTrustedError * std::fabs(fixed);
  });
}

}  // namespace time_series
