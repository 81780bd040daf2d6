#include "procedures/kalman/constant_velocity.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "procedures/kalman/constant_velocity_fixed_point.h"
#include "procedures/kalman/constant_velocity_model.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/kalman/scalar_update.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"

namespace time_series {

using namespace nuvo;

namespace {

// q < 0, else var0 < 0.
std::expected<bool, PyError> any_negative(const PyValue& q, const PyValue& var0) {
  NUVO_TRY(q_negative, py_lt(q, make_int(0)));
  if (q_negative) return true;
  return py_lt(var0, make_int(0));
}

// The model matrices, refused when the powers of dt, or q times them, leave
// the float range.
std::expected<CvModel, PyError> checked_model(const PyValue& dt, const PyValue& q) {
  constexpr std::string_view too_large =
      "the time step and the acceleration variance are too large for this computation in double precision";
  auto model = cv_model_matrices(dt, q);
  if (!model) {
    if (model.error().kind == ErrorKind::Overflow) return refuse(std::string(too_large));
    return std::unexpected(std::move(model.error()));
  }
  NUVO_CHECK(check_in_double_range(model->Q, too_large));
  return model;
}

// The dict of the state and its covariance, back from the frame they were
// filtered in.
PyResult filtered_state(const CarriedState& position, const CarriedState& velocity, const PyValue& P,
                        SeriesFrame frame, SeriesFrame variances) {
  NUVO_TRY(entries, cv_entries(P));
  const auto& [p11, p12, p22] = entries;
  return outputs_back(outputs({{"position", make_float(position.on_level_back(frame))},
                               {"velocity", make_float(velocity.value())},
                               {"p11", scaled_back(p11, variances, 1)},
                               {"p12", scaled_back(p12, variances, 1)},
                               {"p22", scaled_back(p22, variances, 1)}}),
                      frame, {{"velocity", 1}, {"p11", 2}, {"p12", 2}, {"p22", 2}});
}

// A symmetric 2 x 2 matrix.
PyValue symmetric(const PyValue& a, const PyValue& b, const PyValue& c) {
  return make_list({make_list({a, b}), make_list({b, c})});
}

}  // namespace

PyResult kalman_filter_constant_velocity(PyValue x, PyValue dt, PyValue q, PyValue r, PyValue p0, PyValue v0,
                                         PyValue var0) {
  NUVO_TRY(positions, check_finite_list(x, make_str("the measured positions")));
  NUVO_TRY(step, check_positive(dt, make_str("the time step")));
  NUVO_TRY(acceleration, check_finite(q, make_str("the acceleration variance")));
  NUVO_TRY(noise, check_positive(r, make_str("the measurement variance")));
  NUVO_TRY(initial_variance, check_finite(var0, make_str("the initial variance")));
  NUVO_TRY(negative, any_negative(acceleration, initial_variance));
  if (negative) return refuse("the variances must be non-negative");
  NUVO_TRY(model, checked_model(step, acceleration));
  // The initial state is checked only once the model stands.
  NUVO_TRY(initial_position, check_finite(p0, make_str("the initial position")));
  NUVO_TRY(initial_velocity, check_finite(v0, make_str("the initial velocity")));
  // The filter runs in the series' frame, the noise of the model with it.
  NUVO_TRY(noise_entries, cv_entries(model.Q));
  const auto& [q11, q12, q22] = noise_entries;
  const KalmanInFrame framed = kalman_in_frame(positions, {{noise, 2},
                                                           {initial_position, kOnLevel},
                                                           {initial_velocity, 1},
                                                           {initial_variance, 2},
                                                           {q11, 2},
                                                           {q12, 2},
                                                           {q22, 2}});
  const double start_position = framed.inputs[1].as_float();
  const double start_velocity = framed.inputs[2].as_float();
  // The variances, of which only the ratios matter, in a frame of their own
  // where they lie too far apart for the float range.
  const std::array<double, 5> variances{framed.inputs[0].as_float(), framed.inputs[3].as_float(),
                                        framed.inputs[4].as_float(), framed.inputs[5].as_float(),
                                        framed.inputs[6].as_float()};
  const SeriesFrame spread = variance_spread_frame(variances);
  const auto variance = [&](std::size_t i) { return make_float(unit_into(framed.inputs[i].as_float(), spread)); };
  const PyValue framed_noise = variance(0);
  const PyValue framed_variance = variance(3);
  const PyValue Q = symmetric(variance(4), variance(5), variance(6));
  // A start far off the series, in place or in its travel over a step,
  // keeps the state far from the measurements: it then carries its
  // rounding errors.
  const double time_step = step.as_float();
  const std::span<const double> measurements = float_view(framed.series);
  const bool carry = starts_off_series(measurements, {start_position, time_step * start_velocity});
  CarriedState position(start_position, carry);
  CarriedState velocity(start_velocity, carry);
  // Position and velocity start uncorrelated: the conditional velocity
  // variance is the velocity's.
  CvCovariance P{symmetric(framed_variance, make_float(0.0), framed_variance), framed_variance};
  // (p0, v0) is the state one step before the first measurement, so every
  // measurement is predicted first.
  for (const double measured : measurements) {
    NUVO_CHECK(charge_steps(2));
    position = position.plus(velocity.times(time_step));
    NUVO_TRY(P_predicted, cv_predict(P, model.F, Q));
    NUVO_TRY(update, cv_update(P_predicted, framed_noise));
    P = std::move(update.covariance);
    const CarriedState z(measured, false);
    NUVO_CHECK(charge_steps(1));
    const CarriedState y = z.minus(position);
    NUVO_TRY(new_position,
             corrected_mean(position, z, y, update.k1.as_float(), framed_noise.as_float(), update.S.as_float()));
    NUVO_CHECK(charge_steps(2));
    velocity = velocity.plus(y.times(update.k2.as_float()));
    position = new_position;
  }
  return in_double_range(filtered_state(position, velocity, P.P, framed.frame, spread),
                         too_large_to_compute("the positions, the variances and the initial state"));
}

namespace {

// The settling test is met within 9,983 steps even where the recursion
// contracts slowly (dt 1, q 1e-12, r 1); a recursion that has not settled by
// then has its gain near 0 or is held off its test by rounding, and the closed
// form answers for it.
constexpr std::int64_t kMaxRiccatiIterations = 10'000;

// How many of the latest predicted covariances are kept to recognise a cycle.
constexpr std::size_t kCycleMemory = 16;

bool same_entries(const CvEntries& a, const CvEntries& b) {
  return std::ranges::equal(a, b, [](const PyValue& x, const PyValue& y) { return values_equal(x, y); });
}

// The largest |next[i][j] - P[i][j]| over all four entries, row by row.
PyResult largest_change(const PyValue& next, const PyValue& P) {
  std::vector<PyValue> changes;
  for (std::int64_t i = 0; i < 2; ++i) {
    for (std::int64_t j = 0; j < 2; ++j) {
      NUVO_TRY(after, cv_entry(next, i, j));
      NUVO_TRY(before, cv_entry(P, i, j));
      NUVO_TRY(difference, py_sub(after, before));
      NUVO_TRY(size, py_abs(difference));
      changes.push_back(std::move(size));
    }
  }
  const PyValue args[] = {make_list(std::move(changes))};
  return py_min_max(args, true);
}

// 1e-15 * max(1.0, |P[0][0]|): absolute up to a position variance of 1, relative above.
PyResult settling_tolerance(const PyValue& P) {
  NUVO_TRY(p11, cv_entry(P, 0, 0));
  NUVO_TRY(size, py_abs(p11));
  const PyValue args[] = {make_float(1.0), std::move(size)};
  NUVO_TRY(scale, py_min_max(args, true));
  return py_mul(make_float(1e-15), scale);
}

// The predicted covariance where the Riccati recursion (update, then
// predict) from Q with r on the diagonal settles, or none when it has not
// settled within kMaxRiccatiIterations steps.
std::expected<std::optional<PyValue>, PyError> settled_covariance(const PyValue& F, const PyValue& Q,
                                                                  const PyValue& r) {
  NUVO_TRY(noise, cv_entries(Q));
  const auto& [q11, q12, q22] = noise;
  NUVO_TRY(start11, py_add(q11, r));
  NUVO_TRY(start22, py_add(q22, r));
  // Q is q g g^T, of rank one: the conditional velocity variance of
  // Q + r I is r + Q[1][1] r / (Q[0][0] + r).
  NUVO_TRY(share, py_truediv(r, start11));
  NUVO_TRY(explained, py_mul(q22, share));
  NUVO_TRY(given, py_add(r, explained));
  CvCovariance P{symmetric(start11, q12, start22), std::move(given)};
  std::deque<CvEntries> recent;
  for (std::int64_t iteration = 1; iteration <= kMaxRiccatiIterations; ++iteration) {
    NUVO_TRY(update, cv_update(P, r));
    NUVO_TRY(following, cv_predict(update.covariance, F, Q));
    const PyValue next = following.P;
    NUVO_TRY(d, largest_change(next, P.P));
    NUVO_TRY(tol, settling_tolerance(next));
    NUVO_TRY(settled, py_le(d, tol));
    if (settled) return next;
    // Rounding can trap the recursion in a short cycle whose steps stay
    // above the tolerance (a velocity variance larger than the position
    // variance flips by one unit in its last place). Every step of the
    // cycle has then failed the test and would fail it forever: the
    // covariance is as settled as the arithmetic allows.
    NUVO_TRY(entries, cv_entries(next));
    if (std::ranges::any_of(recent, [&](const CvEntries& seen) { return same_entries(seen, entries); })) return next;
    recent.push_back(std::move(entries));
    if (recent.size() > kCycleMemory) recent.pop_front();
    P = std::move(following);
  }
  return std::nullopt;
}

}  // namespace

PyResult kalman_steady_state_constant_velocity(PyValue dt, PyValue q, PyValue r) {
  NUVO_TRY(step, check_positive(dt, make_str("the time step")));
  NUVO_TRY(acceleration, check_positive(q, make_str("the acceleration variance")));
  NUVO_TRY(r_checked, check_positive(r, make_str("the measurement variance")));
  // The gains depend on q / r and dt alone, the variance moves with r: q and
  // r in their own frame first, so that the model's noise terms (q dt^4 / 4
  // beside r) fall below the float range only where q and r do.
  const FramedVariances given = variances_in_frame({acceleration, r_checked});
  NUVO_TRY(model, checked_model(step, given.variances[0]));
  NUVO_TRY(noise_entries, cv_entries(model.Q));
  const auto& [q11_checked, q12_checked, q22_checked] = noise_entries;
  // The variances in their own frame: far from 1 the settling test's
  // absolute part would stop the recursion at once, and its products leave
  // the float range.
  const FramedVariances framed = variances_in_frame({given.variances[1], q11_checked, q12_checked, q22_checked});
  const PyValue& noise = framed.variances[0];
  const PyValue Q = symmetric(framed.variances[1], framed.variances[2], framed.variances[3]);
  NUVO_TRY(settled, settled_covariance(model.F, Q, noise));
  // The iteration's answer stands where it settles; where it does not, the
  // closed form's answer is given.
  PyValue k_position, k_velocity, prior_p11;
  if (settled) {
    NUVO_TRY(p11, cv_entry(*settled, 0, 0));
    NUVO_TRY(p12, cv_entry(*settled, 0, 1));
    NUVO_TRY(S, py_add(p11, noise));
    NUVO_TRY(position_gain, py_truediv(p11, S));
    NUVO_TRY(velocity_gain, py_truediv(p12, S));
    k_position = std::move(position_gain);
    k_velocity = std::move(velocity_gain);
    prior_p11 = scaled_back(scaled_back(p11, framed.frame, 1), given.frame, 1);
  } else {
    const CvFixedPoint exact = cv_fixed_point(step.as_float(), acceleration.as_float(), r_checked.as_float());
    k_position = make_float(exact.k_position);
    k_velocity = make_float(exact.k_velocity);
    prior_p11 = make_float(exact.prior_p11);
  }
  return in_double_range(outputs({{"k_position", std::move(k_position)},
                                  {"k_velocity", std::move(k_velocity)},
                                  {"prior_p11", std::move(prior_p11)}}),
                         too_large_to_compute("the time step and the variances"));
}

}  // namespace time_series
