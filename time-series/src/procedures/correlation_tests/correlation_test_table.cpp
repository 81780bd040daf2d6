/*
 * Declares the correlation and unit-root procedures as one constant table, each entry tying a body
 * function to a name and its parameters. Two entries can share a body: both portmanteau tests run
 * the same function and differ in the flag `_l`. Calls chained to an entry add its lag bound, its
 * step charges, its memory per list value or the name its messages give a list.
 */
#include "procedures/families.h"
#include "procedures/correlation_tests/bartlett.h"
#include "procedures/correlation_tests/cross_correlation.h"
#include "procedures/correlation_tests/kpss.h"
#include "procedures/correlation_tests/portmanteau.h"
#include "procedures/correlation_tests/sample_correlation.h"
#include "procedures/correlation_tests/unit_root.h"

namespace time_series {

std::span<const NativeProcedure> correlation_test_table() {
  // The strings passed to bounded_by_lags and naming_list repeat a parameter name of the same
  // entry, such as "nlags" for kpss_test, so a renamed parameter has to change in both places.
  static constexpr NativeProcedure table[] = {
      body<sample_autocovariance>("sample_autocovariance", {req("x"), req("k")}),
      body<sample_autocorrelation>("sample_autocorrelation", {req("x"), req("k")}),
      body<sample_partial_autocorrelation>("sample_partial_autocorrelation", {req("x"), req("k")}),
      body<portmanteau_test>("box_pierce_test", {req("x"), req("h"), opt_int("model_df", 0)}, Flag{"_l", false})
          .bounded_by_lags("h", kPortmanteauLags),
      body<portmanteau_test>("ljung_box_test", {req("x"), req("h"), opt_int("model_df", 0)}, Flag{"_l", true})
          .bounded_by_lags("h", kPortmanteauLags),
      body<bartlett_standard_error>("bartlett_standard_error", {req("x"), req("k")}),
      body<dickey_fuller_test>("dickey_fuller_test", {req("x"), opt_str("regression", "c")})
          .holding_per_list_value(152)
          .charged_by_settings(dickey_fuller_charges),
      body<augmented_dickey_fuller_test>("augmented_dickey_fuller_test",
          {req("x"), req("p"), opt_str("regression", "c")})
          .holding_per_list_value(184)
          .charged_by_settings(augmented_dickey_fuller_charges),
      body<kpss_test>("kpss_test", {req("x"), req("nlags"), opt_str("regression", "c")})
          .charged_by_settings(kpss_charges)
          .bounded_by_lags("nlags", kKpssLags),
      // Their sentences name their lists by their symbols.
      body<cross_correlation_at_lag>("cross_correlation_at_lag", {req("x"), req("y"), req("k")})
          .naming_list("x", "x"),
      body<cross_correlation_best_lag>("cross_correlation_best_lag", {req("x"), req("y"), req("K")})
          .naming_list("x", "x"),
  };
  // The span owns nothing; it stays valid after the return because the table has static storage.
  return table;
}

}  // namespace time_series
