/*
 * Binds each AR or MA procedure's name to the function that computes it, together with its
 * required parameters and the defaults of its optional ones. The functions do their own range
 * checks, so an entry carries only the call's shape and, for the two estimators, figures for the
 * memory they hold.
 */
#include "procedures/ar_models/ar1.h"
#include "procedures/ar_models/ar2_acf.h"
#include "procedures/ar_models/ar_estimation.h"
#include "procedures/ar_models/ar_forecasts.h"
#include "procedures/ar_models/levinson.h"
#include "procedures/ar_models/quadratic_lags.h"
#include "procedures/families.h"

namespace time_series {

// Each entry lists its parameters in the order of the C++ function's arguments. An omitted sigma2
// defaults to None, on which ar1_forecast returns the forecast alone.
std::span<const NativeProcedure> ar_model_table() {
  static constexpr NativeProcedure table[] = {
      body<ar2_stationarity>("ar2_stationarity", {req("phi1"), req("phi2")}),
      body<ma2_invertibility>("ma2_invertibility", {req("theta1"), req("theta2")}),
      body<ar2_theoretical_acf>("ar2_theoretical_acf", {req("phi1"), req("phi2"), opt_int("K", 5)}),
      body<ar1_properties>("ar1_properties", {req("phi"), req("sigma2"), opt_int("k", 1), opt_float("c", 0.0)}),
      body<ar1_forecast>("ar1_forecast", {req("x"), req("phi"), req("mu"), opt_int("h", 1), opt_none("sigma2")}),
      body<ar_forecast>("ar_forecast", {req("x"), req("phi"), opt_float("c", 0.0), opt_int("h", 1)}),
      body<arima_p10_forecast>("arima_p10_forecast", {req("x"), req("phi"), opt_int("h", 1)}),
      body<ar_least_squares>("ar_least_squares", {req("x"), req("p")}).holding_per_list_value(344)
          .charged_by_settings(ar_least_squares_charges),
      body<ar_yule_walker>("ar_yule_walker", {req("x"), req("p")}).holding_per_list_value(90),
      body<yule_walker_from_autocorrelations>("yule_walker_from_autocorrelations", {req("rho")})
          .naming_list("rho", kAutocorrelations),
      body<partial_autocorrelations_from_autocorrelations>("partial_autocorrelations_from_autocorrelations",
          {req("rho")})
          .naming_list("rho", kAutocorrelations),
  };
  // The table is static, so the returned span stays valid after the call.
  return table;
}

}  // namespace time_series
