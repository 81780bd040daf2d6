#include "procedures/families.h"
#include "procedures/correlation_tests/bartlett.h"
#include "procedures/correlation_tests/cross_correlation.h"
#include "procedures/correlation_tests/kpss.h"
#include "procedures/correlation_tests/portmanteau.h"
#include "procedures/correlation_tests/sample_correlation.h"
#include "procedures/correlation_tests/unit_root.h"

namespace time_series {

std::span<const BodyEntry> correlation_test_table() {
  static constexpr BodyEntry table[] = {
      body<sample_autocovariance>("sample_autocovariance"),
      body<sample_autocorrelation>("sample_autocorrelation"),
      body<sample_partial_autocorrelation>("sample_partial_autocorrelation"),
      body<portmanteau_test>("box_pierce_test"),
      body<portmanteau_test>("ljung_box_test"),
      body<bartlett_standard_error>("bartlett_standard_error"),
      body<dickey_fuller_test>("dickey_fuller_test"),
      body<augmented_dickey_fuller_test>("augmented_dickey_fuller_test"),
      body<kpss_test>("kpss_test"),
      body<cross_correlation_at_lag>("cross_correlation_at_lag"),
      body<cross_correlation_best_lag>("cross_correlation_best_lag"),
  };
  return table;
}

}  // namespace time_series
