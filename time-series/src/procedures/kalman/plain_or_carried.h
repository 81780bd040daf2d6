#pragma once
// A recursion runs as the plain arithmetic rounds it, and the same recursion
// carried (carried_state.h) beside it measures the plain state's own error:
// the plain digits stand where that error lies within 1e-12; elsewhere the
// carried state is the answer. A start far off the series
// (starts_off_series) is bound to leave the plain state untrusted: it takes
// the carried state at once.
#include "procedures/carried_state.h"

namespace time_series {

// Outputs within this (relative) of the exact recursion keep the plain
// arithmetic's digits.
inline constexpr double kPlainTolerance = 1e-12;

// Whether a state computed by the plain arithmetic lies within 1e-12 of the
// same recursion carried beside it, both in a series' frame (whose level is
// `level_in_frame` there): relative to the state on the series' level, or,
// for a state near zero, to the measurement's distance from the level.
bool within_tolerance(double plain, const CarriedState& carried, double measured, double level_in_frame);

// The rounding error a state carries beside its double (0 for a plain one).
double carried_error(const CarriedState& state);

// The state whose double is `value` and whose carried error is `error`.
CarriedState carried_pair(double value, double error);

}  // namespace time_series
