#pragma once
// The smoothing recursions run on doubles and charge their work steps in
// bulk: at the end, or where an operation fails after some steps, charging
// those first so that a passed work limit wins as it would step by step.
#include <cstdint>
#include <utility>

#include "procedures/float_arith.h"
#include "py/value.h"

namespace time_series {

// The failure of an operation that came after `steps` counted steps.
inline std::unexpected<nuvo::PyError> fail_after(std::uint64_t steps, nuvo::PyError error) {
  if (auto charged = charge_steps(steps); !charged) return std::unexpected(std::move(charged).error());
  return std::unexpected(std::move(error));
}

}  // namespace time_series
