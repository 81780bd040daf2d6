#include "procedures/arma_theory/arma_correlations.h"
#include "procedures/arma_theory/arma_variances.h"
#include "procedures/arma_theory/closed_forms.h"
#include "procedures/arma_theory/representations.h"
#include "procedures/families.h"

namespace time_series {

std::span<const BodyEntry> arma_theory_table() {
  static constexpr BodyEntry table[] = {
      body<arma_variance>("arma_variance"),
      body<arma_theoretical_acf>("arma_theoretical_acf"),
      body<ma_theoretical_acf>("ma_theoretical_acf"),
      body<arma_theoretical_pacf>("arma_theoretical_pacf"),
      body<arma11_theoretical_acf>("arma11_theoretical_acf"),
      body<psi_weights>("psi_weights"),
      body<pi_weights>("pi_weights"),
      body<forecast_error_variance>("forecast_error_variance"),
      body<ma1_theoretical_pacf>("ma1_theoretical_pacf"),
  };
  return table;
}

}  // namespace time_series
