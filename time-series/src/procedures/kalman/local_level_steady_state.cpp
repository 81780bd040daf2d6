#include "procedures/kalman/local_level_steady_state.h"

#include <string_view>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/kalman/scalar_update.h"
#include "py/arith.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

PyResult kalman_steady_state_gain(PyValue q, PyValue r) {
  NUVO_TRY(q_checked, check_positive(q, make_str("the process variance")));
  NUVO_TRY(r_checked, check_positive(r, make_str("the measurement variance")));
  // The variances in their own frame: q^2 and q r neither overflow nor
  // underflow.
  const FramedVariances framed = variances_in_frame({q_checked, r_checked});
  const PyValue& process = framed.variances[0];
  const PyValue& noise = framed.variances[1];
  // P- repeats from step to step: P-^2 - q P- - q r = 0, its positive root.
  NUVO_TRY(a, py_mul(process, process));
  NUVO_TRY(b, py_mul(make_int(4), process));
  NUVO_TRY(c, py_mul(b, noise));
  NUVO_TRY(d, py_add(a, c));
  constexpr std::string_view too_large = "the variances are too large to combine";
  NUVO_CHECK(check_in_double_range(d, too_large));
  NUVO_TRY(e, math_call("sqrt", d));
  NUVO_TRY(f, py_add(process, e));
  NUVO_TRY(prior, py_truediv(f, make_int(2)));
  NUVO_TRY(S, py_add(prior, noise));
  NUVO_TRY(K, py_truediv(prior, S));
  // (1 - K) P-, or K r for a gain near 1; either equals P- - q only up to rounding.
  NUVO_TRY(posterior, filtered_variance(K, prior, noise));
  return in_double_range(outputs({{"gain", std::move(K)},
                                  {"prior_variance", scaled_back(prior, framed.frame, 1)},
                                  {"posterior_variance", scaled_back(posterior, framed.frame, 1)}}),
                         too_large);
}

}  // namespace time_series
