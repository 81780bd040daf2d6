#include "procedures/exponential_smoothing/holt.h"
#include "procedures/exponential_smoothing/holt_winters.h"
#include "procedures/exponential_smoothing/simple.h"
#include "procedures/families.h"
#include "procedures/exponential_smoothing/updates.h"

namespace time_series {

std::span<const NativeProcedure> exponential_smoothing_table() {
  static constexpr NativeProcedure table[] = {
      body<simple_exponential_smoothing>("simple_exponential_smoothing", {req("x"), req("alpha"), opt_none("l0")}),
      body<ses_best_alpha>("ses_best_alpha", {req("x"), req("alphas")}),
      body<holt_linear_trend>("holt_linear_trend",
          {req("x"), req("alpha"), req("beta"), opt_none("l0"), opt_none("b0"), opt_int("h", 1)}),
      body<holt_damped_trend>("holt_damped_trend",
          {req("x"), req("alpha"), req("beta"), req("phi"), opt_none("l0"), opt_none("b0"), opt_int("h", 1)}),
      body<holt_update>("holt_update", {req("l"), req("b"), req("y"), req("alpha"), req("beta"), opt_int("h", 1)}),
      // One body for both; the key's flag tells them apart.
      body<holt_winters>("holt_winters_additive",
          {req("x"), req("m"), req("alpha"), req("beta"), req("gamma"), opt_int("h", 1)}, Flag{"_m", false}),
      // Some 2.3 us a value (31 s at 13.4 M values).
      body<holt_winters>("holt_winters_multiplicative",
          {req("x"), req("m"), req("alpha"), req("beta"), req("gamma"), opt_int("h", 1)}, Flag{"_m", true})
          .at_most_list_values_in_time(10'000'000),
      body<exponential_smoothing_update>("exponential_smoothing_update", {req("F"), req("A"), req("alpha")}),
      // Its averages are appended one by one: past 2^23 of them their list holds its old block
      // and one twice as large, half unwritten, for a moment.
      body<exponential_moving_average>("exponential_moving_average", {req("x"), req("k")}).holding_per_list_value(109),
  };
  return table;
}

}  // namespace time_series
