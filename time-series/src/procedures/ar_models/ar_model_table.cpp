#include "procedures/ar_models/ar1.h"
#include "procedures/ar_models/ar2_acf.h"
#include "procedures/ar_models/ar_estimation.h"
#include "procedures/ar_models/ar_forecasts.h"
#include "procedures/ar_models/levinson.h"
#include "procedures/ar_models/quadratic_lags.h"
#include "procedures/families.h"

namespace time_series {

std::span<const BodyEntry> ar_model_table() {
  static constexpr BodyEntry table[] = {
      body<ar2_stationarity>("ar2_stationarity"),
      body<ma2_invertibility>("ma2_invertibility"),
      body<ar2_theoretical_acf>("ar2_theoretical_acf"),
      body<ar1_properties>("ar1_properties"),
      body<ar1_forecast>("ar1_forecast"),
      body<ar_forecast>("ar_forecast"),
      body<arima_p10_forecast>("arima_p10_forecast"),
      body<ar_least_squares>("ar_least_squares"),
      body<ar_yule_walker>("ar_yule_walker"),
      body<yule_walker_from_autocorrelations>("yule_walker_from_autocorrelations"),
      body<partial_autocorrelations_from_autocorrelations>("partial_autocorrelations_from_autocorrelations"),
  };
  return table;
}

}  // namespace time_series
