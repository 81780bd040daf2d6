#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/kalman/constant_velocity.h"
#include "procedures/kalman/constant_velocity_model.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/trust_limits.h"
#include "procedures/wide_real.h"
#include "py/arith.h"

namespace time_series {

using namespace nuvo;

namespace {

struct CvSteadyState {
  double k_position, k_velocity, prior_p11;  // prior_p11 is infinite past the float range
};

// The steady state in closed form. With the tracking index lambda = dt^2
// sqrt(q / r) and s = sqrt(lambda^2 + 8 lambda), the Riccati recursion's
// fixed point gives the gains
//   k_position = (lambda + s)(lambda + s + 8) / (lambda + 4 + s)^2,
//   k_velocity = 4 lambda / ((lambda + 4 + s) dt),
// and the predicted position variance r (lambda + s)(lambda + s + 8) / 16.
// Every term is a sum or product of positive numbers, so nothing cancels:
// for dt, q and r positive and finite, whatever their magnitudes, the
// formulas in wide arithmetic, each output rounded once to the nearest
// double.
CvSteadyState cv_fixed_point(double dt, double q, double r) {
  const WideReal step(dt);
  const WideReal noise(r);
  const WideReal lambda = step * step * sqrt(WideReal(q) / noise);
  const WideReal s = sqrt(lambda * (lambda + WideReal(8.0)));
  const WideReal u = lambda + s;
  const WideReal w = u + WideReal(4.0);
  const WideReal spread = u * (u + WideReal(8.0));
  return {(spread / (w * w)).nearest_double(), (WideReal(4.0) * lambda / (w * step)).nearest_double(),
          (noise * spread / WideReal(16.0)).nearest_double()};
}

// The settling test is met within 9,983 steps even where the recursion
// contracts slowly (dt 1, q 1e-12, r 1, though there 1.4e-6 short of its
// fixed point); a recursion that has not settled by then has its gain near 0
// or is held off its test by rounding, and the closed form answers for it.
constexpr std::int64_t kMaxRiccatiIterations = 10'000;

// How many of the latest predicted covariances are kept to recognise a cycle.
constexpr std::size_t kCycleMemory = 16;

// The change between two predicted covariances, max() over the four
// entries' |after - before| row by row, against 1e-15 * max(1.0, |P[0][0]|):
// absolute up to a position variance of 1, relative above. max() takes the
// first of equals, as std::max does; the test counts the runtime's steps:
// four subtractions, max()'s four comparisons, the product and the test.
std::expected<bool, PyError> settles(const CvCovariance& after, const CvCovariance& before) {
  const double off_diagonal = std::fabs(after.p12 - before.p12);
  const double change =
      std::max({std::fabs(after.p11 - before.p11), off_diagonal, off_diagonal, std::fabs(after.p22 - before.p22)});
  NUVO_CHECK(charge_steps(10));
  return change <= 1e-15 * std::max(1.0, std::fabs(after.p11));
}

// The predicted covariance where the Riccati recursion (update, then
// predict) from Q with r on the diagonal settles, or none when it has not
// settled within kMaxRiccatiIterations steps.
std::expected<std::optional<CvCovariance>, PyError> settled_covariance(const PyValue& dt, const CvEntries& Q,
                                                                       const PyValue& r) {
  const auto& [q11, q12, q22] = Q;
  NUVO_TRY(start11, py_add(q11, r));
  NUVO_TRY(start22, py_add(q22, r));
  // Q is q g g^T, of rank one: the conditional velocity variance of
  // Q + r I is r + Q[1][1] r / (Q[0][0] + r).
  NUVO_TRY(share, py_truediv(r, start11));
  NUVO_TRY(explained, py_mul(q22, share));
  NUVO_TRY(given, py_add(r, explained));
  const std::array<double, 3> noise_terms{q11.as_float(), q12.as_float(), q22.as_float()};
  CvCovariance P{start11.as_float(), q12.as_float(), start22.as_float(), given.as_float()};
  std::deque<std::array<double, 3>> recent;
  for (std::int64_t iteration = 1; iteration <= kMaxRiccatiIterations; ++iteration) {
    NUVO_TRY(update, cv_update(P, r.as_float()));
    NUVO_TRY(following, cv_predict(update.covariance, dt.as_float(), noise_terms));
    NUVO_TRY(settled, settles(following, P));
    if (settled) return following;
    // Rounding can trap the recursion in a short cycle whose steps stay
    // above the tolerance (a velocity variance larger than the position
    // variance flips by one unit in its last place). Every step of the
    // cycle has then failed the test and would fail it forever: the
    // covariance is as settled as the arithmetic allows.
    const std::array<double, 3> entries{following.p11, following.p12, following.p22};
    if (std::ranges::find(recent, entries) != recent.end()) return following;
    recent.push_back(entries);
    if (recent.size() > kCycleMemory) recent.pop_front();
    P = following;
  }
  return std::nullopt;
}

// The steady state where the Riccati recursion settles, or none where its
// model leaves the float range or it does not settle.
std::expected<std::optional<CvSteadyState>, PyError> iterated_steady_state(const PyValue& dt, const PyValue& q,
                                                                           const PyValue& r) {
  // The gains depend on q / r and dt alone, the variance moves with r: q and
  // r in their own frame first, so that the model's noise terms (q dt^4 / 4
  // beside r) fall below the float range only where q and r do.
  const FramedVariances given = variances_in_frame({q, r});
  NUVO_TRY(noise_entries, cv_noise_terms(dt, given.variances[0]));
  if (!noise_entries) return std::nullopt;
  const auto& [q11, q12, q22] = *noise_entries;
  // The variances in their own frame: far from 1 the settling test's
  // absolute part would stop the recursion at once, and its products leave
  // the float range.
  const FramedVariances framed = variances_in_frame({given.variances[1], q11, q12, q22});
  const PyValue& noise = framed.variances[0];
  NUVO_TRY(settled, settled_covariance(dt, {framed.variances[1], framed.variances[2], framed.variances[3]}, noise));
  if (!settled) return std::nullopt;
  const PyValue p11 = make_float(settled->p11);
  const PyValue p12 = make_float(settled->p12);
  NUVO_TRY(S, py_add(p11, noise));
  NUVO_TRY(k_position, py_truediv(p11, S));
  NUVO_TRY(k_velocity, py_truediv(p12, S));
  return CvSteadyState{k_position.as_float(), k_velocity.as_float(),
                       scaled_back(scaled_back(p11, framed.frame, 1), given.frame, 1).as_float()};
}

// What to rescale when the predicted variance passes the float range. It
// moves with q and r together, so the variances alone bring it back where
// it fits with them taken as small as q allows (q near the smallest positive
// double); elsewhere only a shorter time step does.
std::string what_to_rescale(double dt, double q, double r) {
  const int down = std::ilogb(q) - kSpacingExponent;
  const double r_down = std::ldexp(r, -down);
  if (r_down == 0.0 || std::isfinite(cv_fixed_point(dt, std::ldexp(q, -down), r_down).prior_p11))
    return "the variances";
  return "the time step and the variances";
}

}  // namespace

PyResult kalman_steady_state_constant_velocity(PyValue dt, PyValue q, PyValue r) {
  NUVO_TRY(step, check_positive(dt, make_str("the time step")));
  NUVO_TRY(acceleration, check_positive(q, make_str("the acceleration variance")));
  NUVO_TRY(noise, check_positive(r, make_str("the measurement variance")));
  NUVO_TRY(iterated, iterated_steady_state(step, acceleration, noise));
  const CvSteadyState fixed = cv_fixed_point(step.as_float(), acceleration.as_float(), noise.as_float());
  // The settling test looks at one step's change: a slow recursion meets it
  // far from its fixed point, and variances at the ends of the range settle
  // on rounded model terms.
  const bool iteration_stands = iterated && agrees_with_fixed_point({{iterated->k_position, fixed.k_position},
                                                                     {iterated->k_velocity, fixed.k_velocity},
                                                                     {iterated->prior_p11, fixed.prior_p11}});
  const CvSteadyState& steady = iteration_stands ? *iterated : fixed;
  // k_position lies in [0, 1] and k_velocity below sqrt(2) (q / r)^(1/4): only
  // the variance, in the square of the positions' unit, can pass the float range.
  if (!std::isfinite(steady.prior_p11))
    return refuse(too_large_to_compute(what_to_rescale(step.as_float(), acceleration.as_float(), noise.as_float())));
  return outputs({{"k_position", make_float(steady.k_position)},
                  {"k_velocity", make_float(steady.k_velocity)},
                  {"prior_p11", make_float(steady.prior_p11)}});
}

}  // namespace time_series
