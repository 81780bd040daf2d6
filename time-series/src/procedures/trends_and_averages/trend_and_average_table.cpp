#include "procedures/trends_and_averages/drift.h"
#include "procedures/trends_and_averages/growth.h"
#include "procedures/trends_and_averages/mann_kendall.h"
#include "procedures/trends_and_averages/moving_averages.h"
#include "procedures/trends_and_averages/seasonal_regression.h"
#include "procedures/families.h"
#include "procedures/trends_and_averages/trends.h"

namespace time_series {

std::span<const BodyEntry> trend_and_average_table() {
  static constexpr BodyEntry table[] = {
      body<simple_moving_average>("simple_moving_average"),
      body<linearly_weighted_moving_average>("linearly_weighted_moving_average"),
      body<centred_moving_average>("centred_moving_average"),
      body<linear_trend_forecast>("linear_trend_forecast"),
      body<quadratic_trend_forecast>("quadratic_trend_forecast"),
      body<exponential_trend_forecast>("exponential_trend_forecast"),
      body<trend_seasonal_regression>("trend_seasonal_regression"),
      body<drift_forecast>("drift_forecast"),
      body<mann_kendall_test>("mann_kendall_test"),
      body<sens_slope>("sens_slope"),
      body<differencing>("differencing"),
      body<compound_average_growth_rate>("compound_average_growth_rate"),
  };
  return table;
}

}  // namespace time_series
