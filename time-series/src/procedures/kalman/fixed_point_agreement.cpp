/*
 * Compares each computed value with its fixed point by relative error, stopping at the first pair
 * that fails; an empty list agrees.
 */
#include "procedures/kalman/fixed_point_agreement.h"

#include <algorithm>
#include <cmath>

namespace time_series {

bool agrees_with_fixed_point(std::initializer_list<std::pair<double, double>> computed_and_fixed) {
  return std::ranges::all_of(computed_and_fixed, [](const std::pair<double, double>& pair) {
    const auto [computed, fixed] = pair;
    return std::fabs(computed - fixed) <= kTrustedError * std::fabs(fixed);
  });
}

}  // namespace time_series
