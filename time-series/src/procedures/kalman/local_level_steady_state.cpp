#include "procedures/kalman/local_level_steady_state.h"

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "py/arith.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

PyResult kalman_steady_state_gain(PyValue q, PyValue r) {
  NUVO_TRY(process, check_positive(q, make_str("the process variance")));
  NUVO_TRY(noise, check_positive(r, make_str("the measurement variance")));
  // P- repeats from step to step: P-^2 - q P- - q r = 0, its positive root.
  NUVO_TRY(a, py_mul(process, process));
  NUVO_TRY(b, py_mul(make_int(4), process));
  NUVO_TRY(c, py_mul(b, noise));
  NUVO_TRY(d, py_add(a, c));
  NUVO_CHECK(check_in_double_range(d, "the variances are too large to combine"));
  NUVO_TRY(e, math_call("sqrt", d));
  NUVO_TRY(f, py_add(process, e));
  NUVO_TRY(prior, py_truediv(f, make_int(2)));
  NUVO_TRY(S, py_add(prior, noise));
  NUVO_TRY(K, py_truediv(prior, S));
  // (1 - K) P-, which equals P- - q only up to rounding.
  NUVO_TRY(kept, py_sub(make_int(1), K));
  NUVO_TRY(posterior, py_mul(kept, prior));
  return outputs(
      {{"gain", std::move(K)}, {"prior_variance", std::move(prior)}, {"posterior_variance", std::move(posterior)}});
}

}  // namespace time_series
