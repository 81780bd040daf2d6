#include "procedures/exponential_smoothing/holt.h"
#include "procedures/exponential_smoothing/holt_winters.h"
#include "procedures/exponential_smoothing/simple.h"
#include "procedures/families.h"
#include "procedures/exponential_smoothing/updates.h"

namespace time_series {

std::span<const BodyEntry> exponential_smoothing_table() {
  static constexpr BodyEntry table[] = {
      body<simple_exponential_smoothing>("simple_exponential_smoothing"),
      body<ses_best_alpha>("ses_best_alpha"),
      body<holt_linear_trend>("holt_linear_trend"),
      body<holt_damped_trend>("holt_damped_trend"),
      body<holt_update>("holt_update"),
      // One body for both; the key's flag tells them apart.
      body<holt_winters>("holt_winters_additive"),
      body<holt_winters>("holt_winters_multiplicative"),
      body<exponential_smoothing_update>("exponential_smoothing_update"),
      body<exponential_moving_average>("exponential_moving_average"),
  };
  return table;
}

}  // namespace time_series
