#pragma once
// A steady state computed by the specified arithmetic (an iteration, a root
// formula in doubles) stands where it lies at the fixed point: there it keeps
// its last bits, and elsewhere the fixed point in closed form answers.
#include <initializer_list>
#include <utility>

namespace time_series {

// How near, relative to the fixed point's output, each computed output must lie.
inline constexpr double kFixedPointAgreement = 1e-12;

// Whether every (computed, fixed point) pair agrees: |computed - fixed| <=
// kFixedPointAgreement * |fixed|, so a NaN or an infinity never agrees and a
// fixed point of 0 only with 0.
bool agrees_with_fixed_point(std::initializer_list<std::pair<double, double>> computed_and_fixed);

}  // namespace time_series
