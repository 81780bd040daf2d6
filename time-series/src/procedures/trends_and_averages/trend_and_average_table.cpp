/*
 * Binds each trend and moving-average procedure to its public name, its parameters with their
 * defaults, and the memory it is charged for. The parameters stand in the order of the bound
 * function's arguments. Where a charge depends on a setting, the row also names a function that
 * works it out from the request, looking the setting up by name, so renaming "k" or "m" here means
 * changing that function too.
 */
#include "procedures/trends_and_averages/drift.h"
#include "procedures/trends_and_averages/growth.h"
#include "procedures/trends_and_averages/mann_kendall.h"
#include "procedures/trends_and_averages/moving_averages.h"
#include "procedures/trends_and_averages/seasonal_regression.h"
#include "procedures/families.h"
#include "procedures/trends_and_averages/trends.h"

namespace time_series {

// A row's fixed bytes are the base that a settings function may raise: trend_seasonal_charges adds
// 28 * (52 - 4) = 1344 bytes a value at m = 52. sens_slope is charged by pairs, since 1,000 values
// give 499,500 slopes.
std::span<const NativeProcedure> trend_and_average_table() {
  static constexpr NativeProcedure table[] = {
      body<simple_moving_average>("simple_moving_average", {req("x"), req("k")}).holding_per_list_value(98),
      body<linearly_weighted_moving_average>("linearly_weighted_moving_average", {req("x"), req("k")})
          .holding_per_list_value(98)
          .charged_by_settings(weighted_average_charges),
      body<centred_moving_average>("centred_moving_average", {req("x"), req("k")}).holding_per_list_value(107),
      body<linear_trend_forecast>("linear_trend_forecast", {req("x"), opt_int("h", 1)}).holding_per_list_value(160),
      body<quadratic_trend_forecast>("quadratic_trend_forecast", {req("x"), opt_int("h", 1)})
          .holding_per_list_value(168),
      body<exponential_trend_forecast>("exponential_trend_forecast", {req("x"), opt_int("h", 1)})
          .holding_per_list_value(144),
      // Its design matrix grows by appending rows: it holds room for the next power of two of them
      // (for up to four seasons; each season more is charged by the request's m).
      body<trend_seasonal_regression>("trend_seasonal_regression", {req("x"), req("m"), opt_int("h", 1)})
          .holding_per_list_value(430)
          .charged_by_settings(trend_seasonal_charges),
      body<drift_forecast>("drift_forecast", {req("x"), opt_int("h", 1)}),
      body<mann_kendall_test>("mann_kendall_test", {req("x")}).holding_per_list_value(90),
      body<sens_slope>("sens_slope", {req("x")}).holding_every_pair(),
      body<differencing>("differencing", {req("x"), opt_int("d", 1), opt_int("D", 0), opt_none("s")})
          .holding_per_list_value(90)
          .charged_by_settings(differencing_charges),
      body<compound_average_growth_rate>("compound_average_growth_rate", {req("x")}),
  };
  // The span only views the array, which must stay static to outlive the call.
  return table;
}

}  // namespace time_series
