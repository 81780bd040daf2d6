/*
 * Lists the ARMA theory procedures in one constant table that ties each name to its function and
 * its argument list. Arguments marked optional carry their default here (5 lags, 10 weights or
 * None), not in the function bodies. arma_theory_table hands the table out as a read-only span.
 */
#include "procedures/arma_theory/arma_correlations.h"
#include "procedures/arma_theory/arma_variances.h"
#include "procedures/arma_theory/closed_forms.h"
#include "procedures/arma_theory/representations.h"
#include "procedures/families.h"

namespace time_series {

std::span<const NativeProcedure> arma_theory_table() {
  static constexpr NativeProcedure table[] = {
      body<arma_variance>("arma_variance", {req("phi"), req("theta"), req("sigma2")}),
      body<arma_theoretical_acf>("arma_theoretical_acf", {req("phi"), req("theta"), opt_int("K", 5)}),
      body<ma_theoretical_acf>("ma_theoretical_acf", {req("theta"), opt_none("K")}),
      body<arma_theoretical_pacf>("arma_theoretical_pacf", {req("phi"), req("theta"), opt_int("K", 5)}),
      body<arma11_theoretical_acf>("arma11_theoretical_acf", {req("phi"), req("theta"), opt_int("K", 5)}),
      body<psi_weights>("psi_weights", {req("phi"), req("theta"), opt_int("K", 10)}),
      body<pi_weights>("pi_weights", {req("phi"), req("theta"), opt_int("K", 10)}),
      body<forecast_error_variance>("forecast_error_variance", {req("phi"), req("theta"), req("sigma2"), req("h")}),
      body<ma1_theoretical_pacf>("ma1_theoretical_pacf", {req("theta"), opt_int("K", 5)}),
  };
  // The table is static, so the span stays valid after the return and can be kept.
  return table;
}

}  // namespace time_series
