#include "procedures/accuracy_and_decomposition/accuracy.h"
#include "procedures/accuracy_and_decomposition/interpolation.h"
#include "procedures/accuracy_and_decomposition/relative_errors.h"
#include "procedures/accuracy_and_decomposition/seasonal.h"
#include "procedures/families.h"

namespace time_series {

std::span<const BodyEntry> accuracy_decomposition_table() {
  static constexpr BodyEntry table[] = {
      body<mean_forecast_error>("mean_forecast_error"),
      body<mean_absolute_error>("mean_absolute_error"),
      body<mean_squared_error>("mean_squared_error"),
      body<root_mean_squared_error>("root_mean_squared_error"),
      body<mean_absolute_percentage_error>("mean_absolute_percentage_error"),
      body<symmetric_mape>("symmetric_mape"),
      body<mean_absolute_scaled_error>("mean_absolute_scaled_error"),
      // One body for each pair; the key's flag picks ratios or differences.
      body<seasonal_indices>("seasonal_indices_additive"),
      body<seasonal_indices>("seasonal_indices_multiplicative"),
      body<seasonally_adjusted>("seasonally_adjusted_additive"),
      body<seasonally_adjusted>("seasonally_adjusted_multiplicative"),
      body<linear_interpolation>("linear_interpolation"),
      body<exponential_interpolation>("exponential_interpolation"),
  };
  return table;
}

}  // namespace time_series
