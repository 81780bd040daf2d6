/*
 * Registers the accuracy, seasonal and interpolation procedures under the keys they are called by.
 * Each row ties a key to a body function and the names of its arguments, and the whole table is
 * handed out as a read-only span.
 */
#include "procedures/accuracy_and_decomposition/accuracy.h"
#include "procedures/accuracy_and_decomposition/interpolation.h"
#include "procedures/accuracy_and_decomposition/relative_errors.h"
#include "procedures/accuracy_and_decomposition/seasonal.h"
#include "procedures/families.h"

namespace time_series {

std::span<const NativeProcedure> accuracy_decomposition_table() {
  // Each row names its arguments in the order of the body's parameters, with the fixed flag `_m`
  // standing for the last one, multiplicative. Where sp is left out it is 1, so the scale of the
  // scaled error comes from neighbouring values: training data 1, 3, 4 give gaps 2 and 1 and a
  // scale of 1.5.
  static constexpr NativeProcedure table[] = {
      body<mean_forecast_error>("mean_forecast_error", {req("y"), req("f")}),
      body<mean_absolute_error>("mean_absolute_error", {req("y"), req("f")}),
      body<mean_squared_error>("mean_squared_error", {req("y"), req("f")}),
      body<root_mean_squared_error>("root_mean_squared_error", {req("y"), req("f")}),
      body<mean_absolute_percentage_error>("mean_absolute_percentage_error", {req("y"), req("f")}),
      body<symmetric_mape>("symmetric_mape", {req("y"), req("f")}),
      body<mean_absolute_scaled_error>("mean_absolute_scaled_error",
          {req("y_train"), req("y"), req("f"), opt_int("sp", 1)}),
      // One body for each pair; the key's flag picks ratios or differences.
      body<seasonal_indices>("seasonal_indices_additive", {req("x"), req("m")}, Flag{"_m", false})
          .holding_per_list_value(98),
      body<seasonal_indices>("seasonal_indices_multiplicative", {req("x"), req("m")}, Flag{"_m", true})
          .holding_per_list_value(98),
      body<seasonally_adjusted>("seasonally_adjusted_additive", {req("x"), req("m")}, Flag{"_m", false})
          .holding_per_list_value(116),
      body<seasonally_adjusted>("seasonally_adjusted_multiplicative", {req("x"), req("m")}, Flag{"_m", true})
          .holding_per_list_value(116),
      body<linear_interpolation>("linear_interpolation", {req("t"), req("y"), req("t0")}),
      body<exponential_interpolation>("exponential_interpolation", {req("t"), req("y"), req("t0")}),
  };
  // The span does not own the rows; it stays valid after the return because the table is static.
  return table;
}

}  // namespace time_series
