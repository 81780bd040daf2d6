#include "procedures/trends_and_averages/drift.h"
#include "procedures/trends_and_averages/growth.h"
#include "procedures/trends_and_averages/mann_kendall.h"
#include "procedures/trends_and_averages/moving_averages.h"
#include "procedures/trends_and_averages/seasonal_regression.h"
#include "procedures/families.h"
#include "procedures/trends_and_averages/trends.h"

namespace time_series {

std::span<const NativeProcedure> trend_and_average_table() {
  static constexpr NativeProcedure table[] = {
      body<simple_moving_average>("simple_moving_average", {req("x"), req("k")}),
      body<linearly_weighted_moving_average>("linearly_weighted_moving_average", {req("x"), req("k")}),
      body<centred_moving_average>("centred_moving_average", {req("x"), req("k")}),
      body<linear_trend_forecast>("linear_trend_forecast", {req("x"), opt_int("h", 1)}),
      body<quadratic_trend_forecast>("quadratic_trend_forecast", {req("x"), opt_int("h", 1)}),
      body<exponential_trend_forecast>("exponential_trend_forecast", {req("x"), opt_int("h", 1)}),
      body<trend_seasonal_regression>("trend_seasonal_regression", {req("x"), req("m"), opt_int("h", 1)}),
      body<drift_forecast>("drift_forecast", {req("x"), opt_int("h", 1)}),
      body<mann_kendall_test>("mann_kendall_test", {req("x")}),
      body<sens_slope>("sens_slope", {req("x")}),
      body<differencing>("differencing", {req("x"), opt_int("d", 1), opt_int("D", 0), opt_none("s")}),
      body<compound_average_growth_rate>("compound_average_growth_rate", {req("x")}),
  };
  return table;
}

}  // namespace time_series
