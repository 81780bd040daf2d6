#pragma once
// A recursion runs as the plain arithmetic rounds it, and a bound on its
// error (or, for a single step, the same step carried beside it,
// carried_state.h) says whether its digits stand: where the error lies
// within 1e-12 of the state they do; elsewhere the carried state is the
// answer.
#include <algorithm>
#include <cmath>

#include "procedures/carried_state.h"

namespace time_series {

// Outputs within this (relative) of the exact recursion keep the plain
// arithmetic's digits.
inline constexpr double kPlainTolerance = 1e-12;

// Whether an error of `error` in a state `plain` is within 1e-12 of it,
// both in a series' frame (whose level is `level_in_frame` there): relative
// to the state on the series' level, or, for a state near zero, to the
// measurement's distance from the level.
inline bool error_within_tolerance(double error, double plain, double measured, double level_in_frame) {
  return error <= kPlainTolerance * std::max(std::fabs(plain + level_in_frame), std::fabs(measured));
}

// The same for a bound on a carried state, for a state near zero relative
// to the measurement itself as well as to its distance from the level: the
// data's scale.
inline bool carried_error_within_tolerance(double error, double state, double measured, double level_in_frame) {
  const double data = std::max(std::fabs(measured), std::fabs(measured + level_in_frame));
  return error_within_tolerance(error, state, data, level_in_frame);
}

// Whether a state computed by the plain arithmetic lies within 1e-12 of the
// same recursion carried beside it, both in a series' frame (whose level is
// `level_in_frame` there): relative to the state on the series' level, or,
// for a state near zero, to the measurement's distance from the level.
bool within_tolerance(double plain, const CarriedState& carried, double measured, double level_in_frame);

// The state whose double is `value` and whose carried error is `error`.
CarriedState carried_pair(double value, double error);

}  // namespace time_series
