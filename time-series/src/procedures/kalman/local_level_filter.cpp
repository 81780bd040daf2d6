#include "procedures/kalman/local_level_filter.h"

#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/kalman/scalar_update.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/methods.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

// -0.5 * (log(2 pi S) + v^2 / S), the log-density of the innovation v under
// N(0, S).
PyResult innovation_log_density(const PyValue& v, const PyValue& S) {
  NUVO_TRY(c, py_neg(make_float(0.5)));
  NUVO_TRY(two_pi, py_mul(make_int(2), make_float(std::numbers::pi)));
  NUVO_TRY(scaled, py_mul(two_pi, S));
  NUVO_TRY(g, math_call("log", scaled));
  NUVO_TRY(square, py_mul(v, v));
  NUVO_TRY(w, py_truediv(square, S));
  NUVO_TRY(h, py_add(g, w));
  return py_mul(c, h);
}

// q < 0, else p < 0.
std::expected<bool, PyError> any_negative(const PyValue& q, const PyValue& p) {
  NUVO_TRY(q_negative, py_lt(q, make_int(0)));
  if (q_negative) return true;
  return py_lt(p, make_int(0));
}

// The log-likelihood of the series from the one of its frame: each
// innovation's log-density there is log(2^e) higher, its variance being
// 2^-2e times the series'. n e is exact; the product with log 2 rounds once.
PyValue log_likelihood_back(const PyValue& ll, std::size_t count, SeriesFrame frame) {
  if (frame.exponent == 0) return ll;
  const double n = static_cast<double>(count);
  return make_float(ll.as_float() - n * frame.exponent * std::numbers::ln2);
}

}  // namespace

std::expected<LocalLevelRun, PyError> local_level_filter(const PyValue& x, const PyValue& q, const PyValue& r,
                                                         const PyValue& m0, const PyValue& p0) {
  const PyValue name = make_str("the measurements");
  NUVO_TRY(series, check_finite_list(x, name));
  NUVO_CHECK(check_min_length(series, make_int(1), name));
  NUVO_TRY(process, check_finite(q, make_str("the process variance")));
  NUVO_TRY(noise, check_positive(r, make_str("the measurement variance")));
  NUVO_TRY(m, check_finite(m0, make_str("the initial estimate")));
  NUVO_TRY(p, check_finite(p0, make_str("the initial variance")));
  NUVO_TRY(negative, any_negative(process, p));
  if (negative) return refuse("the variances must be non-negative");

  // The run takes place in the series' frame; the outputs put it back.
  const KalmanInFrame framed = kalman_in_frame(
      series, {{process, 2}, {noise, 2}, {m, kOnLevel}, {p, 2}});
  process = framed.inputs[0];
  noise = framed.inputs[1];
  p = framed.inputs[3];
  const std::span<const double> measurements = float_view(framed.series);
  const double guess = framed.inputs[2].as_float();
  CarriedState mean =
      CarriedState::on_level_into(m.as_float(), framed.frame, starts_off_series(measurements, {guess}));
  std::vector<CarriedState> means;
  PyValue variances = make_list({});
  PyValue ll = make_float(0.0);
  PyValue K = make_float(0.0);
  for (const double measured : measurements) {
    // The random walk predicts the same mean; only the variance grows.
    NUVO_TRY(prior, py_add(p, process));
    NUVO_TRY(gain, scalar_gain(prior, noise));
    const CarriedState z(measured, false);
    NUVO_CHECK(charge_steps(1));
    const CarriedState v = z.minus(mean);
    NUVO_TRY(term, innovation_log_density(make_float(v.value()), gain.S));
    NUVO_TRY(total, py_add(ll, term));
    ll = std::move(total);
    NUVO_TRY(posterior, scalar_correct(mean, z, v, prior, noise, gain));
    mean = posterior.mean;
    p = std::move(posterior.variance);
    K = std::move(gain.K);
    means.push_back(mean);
    NUVO_CHECK(call_method(variances, "append", {&p, 1}));
  }
  return LocalLevelRun{std::move(means), std::move(variances), std::move(ll), std::move(K), std::move(process),
                       framed.frame};
}

PyValue means_back(std::span<const CarriedState> means, SeriesFrame frame) {
  std::vector<double> back;
  for (const CarriedState& mean : means) back.push_back(mean.on_level_back(frame));
  return float_list(back);
}

PyResult kalman_filter_local_level(PyValue x, PyValue q, PyValue r, PyValue m0, PyValue p0) {
  NUVO_TRY(run, local_level_filter(x, q, r, m0, p0));
  NUVO_TRY(variance, py_getitem(run.variances, make_int(-1)));
  NUVO_TRY(log_likelihood, round12(log_likelihood_back(run.log_likelihood, run.means.size(), run.frame)));
  NUVO_TRY(in_frame, outputs_back(outputs({{"estimate", make_float(run.means.back().on_level_back(run.frame))},
                                           {"variance", std::move(variance)},
                                           {"gain", std::move(run.gain)},
                                           {"estimates", means_back(run.means, run.frame)},
                                           {"log_likelihood", std::move(log_likelihood)}}),
                                   run.frame, {{"variance", 2}}));
  return in_double_range(std::move(in_frame),
                         too_large_to_compute("the measurements, the initial estimate and the variances"));
}

}  // namespace time_series
