#include "procedures/kalman/constant_velocity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/kalman/constant_velocity_bound.h"
#include "procedures/kalman/constant_velocity_carried.h"
#include "procedures/kalman/constant_velocity_model.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/kalman/scalar_update.h"
#include "procedures/recursion_ladder.h"
#include "procedures/trust_limits.h"
#include "py/budget.h"

namespace time_series {

using namespace nuvo;

namespace {

// The dict of the state and its covariance, in the series' unit; refused
// where a value passes the float range.
PyResult filtered_state(double position, double velocity, PyValue p11, PyValue p12, PyValue p22) {
  return in_double_range(outputs({{"position", make_float(position)},
                                  {"velocity", make_float(velocity)},
                                  {"p11", std::move(p11)},
                                  {"p12", std::move(p12)},
                                  {"p22", std::move(p22)}}),
                         too_large_to_compute("the positions, the variances and the initial state"));
}

// Whether an update has left the normal range, where a variance keeps its
// digits: S or an entry past or below it, or one entry gone to 0 beside
// another that is not. (The conditional velocity variance is 0 wherever
// the covariance has rank one.)
bool leaves_normal_range(const CvUpdate& update) {
  const CvCovariance& P = update.covariance;
  const auto normal = [](double v) {
    return std::isfinite(v) && (v == 0.0 || std::fabs(v) >= std::numeric_limits<double>::min());
  };
  const bool any_zero = P.p11 == 0.0 || P.p12 == 0.0 || P.p22 == 0.0;
  const bool all_zero = P.p11 == 0.0 && P.p12 == 0.0 && P.p22 == 0.0;
  return !std::isfinite(update.S) || !std::ranges::all_of(std::array{P.p11, P.p12, P.p22, P.conditional}, normal) ||
         (any_zero && !all_zero);
}

// The settled steps a pass takes with one set of gains and bounds.
constexpr std::size_t kSettledBlock = 64;

// Whether an output stands on its own value: `value` with a bound `error`
// in a frame 2^exponent from the answer's unit, where putting it back
// below the normal range rounds it by up to a subnormal spacing more.
bool stands(double value, double error, int exponent) {
  const double back = std::ldexp(value, exponent);
  const bool rounds_below_range = value != 0.0 && std::fabs(back) < std::numeric_limits<double>::min();
  return trusted_on_own_value(back, std::ldexp(error, exponent) + (rounds_below_range ? kSubnormalSpacing : 0.0));
}

// What a pass takes of the request, r, var0 and Q in the variances' unit.
struct CvRequest {
  const KalmanInFrame& framed;
  const CvNoise& model_noise;
  double time_step, acceleration, start_position, start_velocity, noise, variance;
  std::array<double, 3> Q;
};

// One pass: the plain state, and the carried one with the carried
// covariance's gains and its bound (constant_velocity_bound.h); settled
// blocks bounded by rho alone where `quick` (begin_block).
struct CvPass {
  CvState plain, carried;
  CvStateBound carried_bound;
  // The plain covariance after the last step; whether it left the normal range.
  CvCovariance P;
  bool range_left;
  // The carried covariance after the last step, with its bound.
  CvCovarianceCheck checked;
};

template <class Measurements>
std::expected<CvPass, PyError> pass_over(const CvRequest& in, Measurements measurements, bool quick) {
  CvCovarianceCheck checked(in.variance, in.time_step, in.noise, in.acceleration, in.model_noise, in.Q);
  CvState plain{CarriedState::on_level_into(in.start_position, in.framed.frame, false),
                CarriedState(in.start_velocity, false)};
  // The carried state as doubles and their rests, off the plain chain.
  CvStateIn<RestState> carried{RestState(CarriedState::on_level_into(in.start_position, in.framed.frame, true)),
                               RestState(in.start_velocity, true)};
  CvStateBound carried_bound;
  // Position and velocity start uncorrelated: the conditional velocity
  // variance is the velocity's.
  CvCovariance P{in.variance, 0.0, in.variance, in.variance};
  bool range_left = false;
  // The covariance recursion sees no measurement: once a step leaves P
  // where it found it, bit for bit, every later step repeats that step,
  // which is then taken again with the work-budget steps it counted.
  CvUpdate update{};
  bool covariance_settled = false;
  std::uint64_t covariance_steps = 0;
  std::optional<CvStepMapIn<double>> map;
  // (p0, v0) is the state one step before the first measurement. Once both
  // covariances have settled, the gains, their bounds and the step's map
  // serve a block of steps: the last step's bounds hold every step's gains
  // (CvCovarianceCheck::settled), so the state's bound holds, a little
  // looser. The carried covariance takes each block's steps during the
  // block before it (`ahead`).
  std::size_t ahead = 0;
  for (std::size_t t = 0; t < measurements.size();) {
    const bool blocks = covariance_settled && checked.settled();
    const std::size_t steps = blocks ? std::min(kSettledBlock, measurements.size() - t) : 1;
    const bool settled_before = covariance_settled;
    if (!settled_before) {
      NUVO_CHECK(charge_steps(7));
      const std::uint64_t counted = budget_counter();
      NUVO_TRY(P_predicted, cv_predict(P, in.time_step, in.Q));
      // The exact p11 + r is at least r: one not positive shows a covariance
      // the doubles no longer hold, which the multiprecision run answers.
      if (!(P_predicted.p11 + in.noise > 0.0)) {
        range_left = true;
        break;
      }
      NUVO_TRY(next, cv_update(P_predicted, in.noise));
      covariance_steps = budget_counter() - counted;
      covariance_settled = std::memcmp(&next.covariance, &P, sizeof P) == 0;  // bit for bit
      update = next;
      P = update.covariance;
      range_left = range_left || leaves_normal_range(update);
    }
    const CvFactor before = checked.factor();
    // A settled check moves neither its factor nor its gains: the step's
    // map is the last one's, with the gains' new bounds.
    const bool map_kept = map && checked.settled();
    const CvStepGains step_gains = checked.step(steps - ahead);
    if (!map_kept) map.emplace(before, checked.factor(), step_gains.pairs.k1, step_gains.pairs.k2, in.time_step);
    map->take_gain_errors(step_gains.k1_error, step_gains.k2_error, blocks && quick);
    const std::size_t next = blocks ? std::min(kSettledBlock, measurements.size() - t - steps) : 0;
    ahead = 0;
    // A settled covariance's step counts as the step it repeats.
    if (settled_before) NUVO_CHECK(charge_steps(steps * (7 + covariance_steps)));
    carried_bound.begin_block(*map, step_gains);
    // The plain state takes the plain recursion's gains (its velocity as
    // written, no complement), the carried one the carried recursion's.
    const CvGains plain_gains{update.k1, update.k2, in.noise / update.S, std::numeric_limits<double>::quiet_NaN()};
    for (std::size_t k = t; k < t + steps; ++k) {
      if (ahead < next) {
        checked.repeat();
        ++ahead;
      }
      const double measured = measurements[k];
      plain = cv_corrected(plain, measured, in.time_step, plain_gains).state;
      const CvCorrected<RestState> carried_step = cv_corrected(carried, measured, in.time_step, step_gains.pairs);
      carried_bound.step(*map, measured, carried, carried_step, step_gains);
      // The step's slack is in the bound now.
      carried = {carried_step.state.position.next_step(), carried_step.state.velocity.next_step()};
    }
    carried_bound.end_block(*map);
    t += steps;
  }
  return CvPass{plain,         {carried.position.carried(), carried.velocity.carried()},
                carried_bound, P,
                range_left,    std::move(checked)};
}

// The multiprecision run's first bits: 128 past those the carried bound
// lacks (the pairs' 104, kPairBits, and 24 to spare), 256 where that bound
// is not finite. Speed choices: the climb widens from any start until every
// output stands (cv_filter_settled); at the work budget's edge they decide
// where it stops.
constexpr long kPastPairBits = 128;
constexpr long kUnknownLackBits = 256;

// The request as checked.
struct CheckedRequest {
  PyValue positions, step, acceleration, noise, initial_variance;
  CvNoise model_noise;
  PyValue initial_position, initial_velocity;
};

// The checks in the order of their refusals: the initial state only once
// the model stands.
std::expected<CheckedRequest, PyError> checked_request(const PyValue& x, const PyValue& dt, const PyValue& q,
                                                       const PyValue& r, const PyValue& p0, const PyValue& v0,
                                                       const PyValue& var0) {
  NUVO_TRY(positions, check_finite_floats(x, make_str(kMeasuredPositions)));
  NUVO_TRY(step, check_positive(dt, make_str("the time step")));
  NUVO_TRY(acceleration, check_finite(q, make_str("the acceleration variance")));
  NUVO_TRY(noise, check_positive(r, make_str("the measurement variance")));
  NUVO_TRY(initial_variance, check_finite(var0, make_str("the initial variance")));
  NUVO_CHECK(check_variances_not_negative(acceleration, initial_variance));
  NUVO_TRY(model_noise, cv_noise(step, acceleration));
  NUVO_TRY(initial_position, check_finite(p0, make_str("the initial position")));
  NUVO_TRY(initial_velocity, check_finite(v0, make_str("the initial velocity")));
  return CheckedRequest{std::move(positions),        std::move(step),
                        std::move(acceleration),     std::move(noise),
                        std::move(initial_variance), model_noise,
                        std::move(initial_position), std::move(initial_velocity)};
}

// The filter runs in the series' frame, the noise of the model with it:
// inputs r, p0, v0, var0 and Q's three entries.
KalmanInFrame request_in_frame(const CheckedRequest& checked) {
  const CvNoise& model_noise = checked.model_noise;
  return kalman_in_frame(checked.positions, {{checked.noise, 2},
                                             {checked.initial_position, kOnLevel},
                                             {checked.initial_velocity, 1},
                                             {checked.initial_variance, 2},
                                             {make_float(model_noise.entries[0]), 2},
                                             {make_float(model_noise.entries[1]), 2},
                                             {make_float(model_noise.entries[2]), 2}});
}

// The variances r, var0 and Q's entries, only whose ratios matter, in a
// frame of their own where they lie too far apart for the float range; and
// whether one fell below the range there (the plain run's inputs not the
// request's).
struct VariancesInSpread {
  SeriesFrame spread;
  std::array<double, 5> values;
  bool rounded;
};
VariancesInSpread variances_in_spread(const KalmanInFrame& framed, const CvNoise& model_noise, double step) {
  const std::array<double, 5> variances{framed.inputs[0].as_float(), framed.inputs[3].as_float(),
                                        framed.inputs[4].as_float(), framed.inputs[5].as_float(),
                                        framed.inputs[6].as_float()};
  const std::array<int, 5> exponents{0, 0, model_noise.exponents[0], model_noise.exponents[1],
                                     model_noise.exponents[2]};
  // A prediction multiplies a variance by up to about (1 + dt)^2.
  const int growth = step > 1.0 ? 2 * (std::ilogb(step) + 2) : 2;
  VariancesInSpread in{variance_spread_frame(variances, growth, exponents), {}, false};
  for (std::size_t i = 0; i < variances.size(); ++i) {
    in.values[i] = variance_into_spread(variances[i], exponents[i], in.spread);
    in.rounded = in.rounded || std::ldexp(in.values[i], in.spread.exponent - exponents[i]) != variances[i];
  }
  return in;
}

}  // namespace

PyResult kalman_filter_constant_velocity(PyValue x, PyValue dt, PyValue q, PyValue r, PyValue p0, PyValue v0,
                                         PyValue var0) {
  Route route = Route::kPair;
  return routed_constant_velocity_filter(std::move(x), std::move(dt), std::move(q), std::move(r), std::move(p0),
                                         std::move(v0), std::move(var0), route);
}

PyResult routed_constant_velocity_filter(PyValue x, PyValue dt, PyValue q, PyValue r, PyValue p0, PyValue v0,
                                         PyValue var0, Route& route) {
  NUVO_TRY(checked, checked_request(x, dt, q, r, p0, v0, var0));
  const KalmanInFrame framed = request_in_frame(checked);
  const VariancesInSpread variances = variances_in_spread(framed, checked.model_noise, checked.step.as_float());
  const SeriesFrame spread = variances.spread;
  const std::array<double, 5>& in_spread = variances.values;
  const CvRequest in(framed, checked.model_noise, checked.step.as_float(), checked.acceleration.as_float(),
                     checked.initial_position.as_float(), framed.inputs[2].as_float(), in_spread[0], in_spread[1],
                     std::array{in_spread[2], in_spread[3], in_spread[4]});
  // A pass over the measurements read in the frame, with the fastest
  // products (their bits are the same on any processor).
  const auto pass = [&](bool quick) {
    return framed.over_measurements(
        [&](auto measurements) { return with_fastest_products([&] { return pass_over(in, measurements, quick); }); });
  };
  const double level_in_frame = unit_into(framed.frame.level, framed.frame);
  const int variance_exponent = spread.exponent + 2 * framed.frame.exponent;
  // Whether every output of a pass stands: the carried state by its bound,
  // the plain one by its gap to it plus that bound (or the gap alone).
  const auto stands_whole = [&](const CvPass& run, bool carried, bool bounded = true) {
    const CvState& state = carried ? run.carried : run.plain;
    // Whatever the bound, a variance that left the normal range or rounded
    // on its way into the frame calls for the multiprecision run.
    if (run.range_left || variances.rounded) return false;
    double position_error = bounded ? run.carried_bound.position() : 0.0;
    double velocity_error = bounded ? run.carried_bound.velocity() : 0.0;
    if (!carried) {
      position_error = plain_error(run.plain.position.value(), run.carried.position, position_error);
      velocity_error = plain_error(run.plain.velocity.value(), run.carried.velocity, velocity_error);
    }
    const CvCovariance P = run.checked.answered(run.P, carried);
    const std::array<double, 3> errors = run.checked.covariance_errors(P);
    return stands(state.position.value() + level_in_frame, position_error, framed.frame.exponent) &&
           stands(state.velocity.value(), velocity_error, framed.frame.exponent) &&
           stands(P.p11, errors[0], variance_exponent) && stands(P.p12, errors[1], variance_exponent) &&
           stands(P.p22, errors[2], variance_exponent);
  };
  const auto answer = [&](Route taken, const CvPass& run) {
    route = taken;
    const bool carried = taken == Route::kPair;
    const CvState& state = carried ? run.carried : run.plain;
    const CvCovariance P = run.checked.answered(run.P, carried);
    const auto back = [&](double v) { return variance_back(make_float(v), framed.frame, spread); };
    return filtered_state(state.position.on_level_back(framed.frame),
                          moved_back(state.velocity.value(), framed.frame, 1), back(P.p11), back(P.p12), back(P.p22));
  };
  // The rungs in order, each an early return. The first pass bounds its
  // settled blocks by rho alone, never below every step's full bound.
  const std::uint64_t counted = budget_counter();
  NUVO_TRY(run, pass(true));
  // Plain, where its bound trusts every output (the full bound would too).
  if (stands_whole(run, false)) return answer(Route::kPlain, run);
  // Carried, where its bound trusts every output and the full bound could
  // not trust the plain state: no block took rho alone, or the plain
  // state's gap to the carried one alone does not trust it.
  const bool quick = run.carried_bound.took_quick();
  if (stands_whole(run, true) && !(quick && stands_whole(run, false, false))) return answer(Route::kPair, run);
  // Where rho alone did not decide, the pass again with the full bound,
  // which does, its steps counted once: plain, else carried.
  if (quick) {
    work_budget.counter = counted;
    NUVO_ASSIGN(run, pass(false));
    if (stands_whole(run, false)) return answer(Route::kPlain, run);
    if (stands_whole(run, true)) return answer(Route::kPair, run);
  }
  // Wide: the multiprecision run, from as many bits as the carried bound
  // lacks (counted to kUnboundedBits); it counts as the plain pass's steps.
  const std::array<BoundedOutput, 2> carried_state{
      {{run.carried.position.value() + level_in_frame, run.carried_bound.position(), 1},
       {run.carried.velocity.value(), run.carried_bound.velocity(), 1}}};
  const double lacking = std::max(0.0, own_value_lacking(carried_state));
  const long bits = std::isfinite(lacking)
                        ? kPastPairBits + static_cast<long>(std::ceil(std::min(lacking, double{kUnboundedBits})))
                        : kUnknownLackBits;
  NUVO_CHECK(charge_steps(7 * float_view(framed.series).size()));
  // Refusal: where that run would pass the work budget, the budget's sentence.
  NUVO_TRY(wide, cv_filter_settled(float_view(checked.positions), in.time_step, checked.acceleration.as_float(),
                                   checked.noise.as_float(), checked.initial_position.as_float(),
                                   checked.initial_velocity.as_float(), checked.initial_variance.as_float(),
                                   framed.frame.level, bits));
  route = Route::kWide;
  const std::vector<double>& v = wide.values;
  return filtered_state(v[0], v[1], make_float(v[2]), make_float(v[3]), make_float(v[4]));
}

}  // namespace time_series
