#include "procedures/kalman/constant_velocity.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/frame_outputs.h"
#include "procedures/kalman/constant_velocity_model.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/kalman/scalar_update.h"
#include "py/arith.h"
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
  const PyValue Q = cv_symmetric(variance(4), variance(5), variance(6));
  // A start far off the series, in place or in its travel over a step,
  // keeps the state far from the measurements: it then carries its
  // rounding errors.
  const double time_step = step.as_float();
  const std::span<const double> measurements = float_view(framed.series);
  const bool carry = starts_off_series(measurements, {start_position, time_step * start_velocity});
  CarriedState position = CarriedState::on_level_into(initial_position.as_float(), framed.frame, carry);
  CarriedState velocity(start_velocity, carry);
  // Position and velocity start uncorrelated: the conditional velocity
  // variance is the velocity's.
  CvCovariance P{cv_symmetric(framed_variance, make_float(0.0), framed_variance), framed_variance};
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
    // Only a state started off the measurements takes the cancellation-free
    // form: among them the velocity follows the position's last bits, and
    // there the plain form cancels no more than the gains round.
    const double k1 = update.k1.as_float();
    NUVO_TRY(new_position,
             carry ? corrected_mean(position, z, y, k1, framed_noise.as_float(), update.S.as_float())
                   : gain_corrected_mean(position, y, k1));
    NUVO_CHECK(charge_steps(2));
    velocity = velocity.plus(y.times(update.k2.as_float()));
    position = new_position;
  }
  return in_double_range(filtered_state(position, velocity, P.P, framed.frame, spread),
                         too_large_to_compute("the positions, the variances and the initial state"));
}

}  // namespace time_series
