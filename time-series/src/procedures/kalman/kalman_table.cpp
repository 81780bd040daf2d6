#include "procedures/families.h"
#include "procedures/kalman/constant_velocity.h"
#include "procedures/kalman/local_level_filter.h"
#include "procedures/kalman/scalar_update.h"

namespace time_series {

std::span<const NativeProcedure> kalman_table() {
  static constexpr NativeProcedure table[] = {
      body<kalman_update>("kalman_update", {req("m"), req("p"), req("z"), req("r")}),
      body<kalman_step>("kalman_step", {req("m"), req("p"), req("z"), req("q"), req("r")}),
      // Some 3.3 us a value near 1e-300 on a loaded machine (30.6 s at 9.26 M).
      body<kalman_filter_local_level>("kalman_filter_local_level",
          {req("x"), req("q"), req("r"), req("m0"), req("p0")})
          .holding_per_list_value(116)
          .at_most_list_values_in_time(7'500'000)
          .naming_list("x", kMeasurements),
      // Some 4.2 us a value near 1e-300 on a loaded machine (29.7 s at 7.11 M).
      body<rts_smoother_local_level>("rts_smoother_local_level", {req("x"), req("q"), req("r"), req("m0"), req("p0")})
          .holding_per_list_value(151)
          .at_most_list_values_in_time(6'000'000)
          .naming_list("x", kMeasurements),
      body<kalman_steady_state_gain>("kalman_steady_state_gain", {req("q"), req("r")}),
      // Some 2.3 us a value on the longest value texts (31 s at 13.4 M).
      body<kalman_filter_constant_velocity>("kalman_filter_constant_velocity",
          {req("x"), req("dt"), req("q"), req("r"), req("p0"), req("v0"), req("var0")})
          .at_most_list_values_in_time(9'000'000)
          .naming_list("x", kMeasuredPositions),
      body<kalman_steady_state_constant_velocity>("kalman_steady_state_constant_velocity",
          {req("dt"), req("q"), req("r")}),
  };
  return table;
}

}  // namespace time_series
