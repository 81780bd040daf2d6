#include "procedures/families.h"
#include "procedures/kalman/constant_velocity.h"
#include "procedures/kalman/kalman_scalar.h"
#include "procedures/kalman/local_level_filter.h"
#include "procedures/kalman/local_level_smoother.h"
#include "procedures/kalman/local_level_steady_state.h"

namespace time_series {

std::span<const BodyEntry> kalman_table() {
  static constexpr BodyEntry table[] = {
      body<kalman_update>("kalman_update"),
      body<kalman_step>("kalman_step"),
      body<kalman_filter_local_level>("kalman_filter_local_level"),
      body<rts_smoother_local_level>("rts_smoother_local_level"),
      body<kalman_steady_state_gain>("kalman_steady_state_gain"),
      body<kalman_filter_constant_velocity>("kalman_filter_constant_velocity"),
      body<kalman_steady_state_constant_velocity>("kalman_steady_state_constant_velocity"),
  };
  return table;
}

}  // namespace time_series
